import initText from '../../../../resources/init.tavro?raw';
import { allocateModCables } from '../sound/folding';
import { presetToPageState, readTavroFile } from './read';

function readInit() {
  const preset = readTavroFile(JSON.parse(initText));
  const state = preset && presetToPageState(preset);
  const folding = state && allocateModCables(state, state.sides);
  if (!folding?.ok) throw new Error('The init preset does not load');
  return folding.state;
}

/** The sound of a new instrument, from the same file that the factory bank holds. */
export const INIT_STATE = readInit();
