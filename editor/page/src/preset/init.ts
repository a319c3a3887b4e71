import initText from '../../../../resources/init.tavro?raw';
import { allocateModCables } from '../sound/folding';
import { presetToPageState, readTavroFile } from './read';

const INIT_PRESET = readTavroFile(JSON.parse(initText));

function readInit() {
  const state = INIT_PRESET && presetToPageState(INIT_PRESET);
  const folding = state && allocateModCables(state, state.sides);
  if (!folding?.ok) throw new Error('The init preset does not load');
  return folding.state;
}

/** The sound of a new instrument, from the same file that the factory bank holds. */
export const INIT_STATE = readInit();

/** The name of that sound, as the bank's file and a new instrument's stored state both carry it. */
export const INIT_NAME = INIT_PRESET!.name;
