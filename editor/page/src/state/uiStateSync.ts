// Sends the view state to the plug-in shortly after it changes, and at once wherever an undo step begins or ends.
import { shallow } from 'zustand/shallow';
import {
  endStepRun,
  hasPluginBridge,
  noteHistoryStepSent,
  postJsonToPlugin,
  postToPlugin,
  setFlushHook,
} from '../bridge';
import { uiStateOf, type ViewContext } from '../sound/uiState';
import { isStateReceived } from './handshake';
import { currentIdentity, useIdentity } from './identity';
import { restingSound, type SoundState, useSound } from './sound';
import { useTuning } from './tuning';
import { useView, type ViewState } from './view';

const DEBOUNCE_MS = 100;

let timer: ReturnType<typeof setTimeout> | undefined;
let quiet = false;
let patchGeneration = 0;

export const lastPatchGeneration = () => patchGeneration;
export const nextPatchGeneration = () => ++patchGeneration;
/**
 * Until the plug-in refused the last sound, the view state described that sound. The view states after it describe
 * the sound that plays, and carry a generation of their own, so that the plug-in can tell them apart.
 */
export const passRefusedGeneration = () => void ++patchGeneration;

export function viewContext(): ViewContext {
  const { name, location, modified } = currentIdentity();
  const { theme, plateSide, cableView } = useView.getState();
  const localTuningFile = useTuning.getState().localFile;
  return {
    presetName: name,
    presetLocation: location,
    presetModified: modified,
    theme,
    plateSide,
    cableView,
    localTuningFile,
  };
}

export function dropUiState(): void {
  clearTimeout(timer);
  timer = undefined;
}

/** Sends a pending view state now. Returns whether there was one. */
export function flushUiState(): boolean {
  const view = viewContext();
  if (timer === undefined) return false;
  dropUiState();
  postJsonToPlugin('__uiState', { ...uiStateOf(restingSound(), view), loadGen: patchGeneration });
  return true;
}

export function scheduleUiState(): void {
  if (quiet || !isStateReceived()) return;
  clearTimeout(timer);
  timer = setTimeout(flushUiState, DEBOUNCE_MS);
}

/** Runs a change that the plug-in made itself and need not hear about. */
export function withoutEcho(change: () => void): void {
  quiet = true;
  try {
    change();
  } finally {
    quiet = false;
  }
}

// prettier-ignore
const storedOfSound = (sound: SoundState) => [
  ...sound.lfos, ...sound.lanes, sound.sides, sound.ratioLocked, sound.picks, sound.glideMode, sound.filterKnobs,
  sound.envFeel, sound.restingFader, sound.values.filterLockA, sound.values.filterLockB,
];
const storedOfView = ({ theme, plateSide, cableView }: ViewState) => [theme, plateSide, cableView];

export function syncUiState(): void {
  const onChangeOf =
    <State>(stored: (state: State) => unknown) =>
    (state: State, before: State) => {
      if (!shallow(stored(state), stored(before))) scheduleUiState();
    };
  useSound.subscribe(onChangeOf(storedOfSound));
  useView.subscribe(onChangeOf(storedOfView));
  useTuning.subscribe(onChangeOf((tuning) => tuning.localFile));
  useIdentity.subscribe(onChangeOf((identity) => identity));
  setFlushHook(flushUiState);
}

function stepHistory(command: '__undo' | '__redo') {
  endStepRun();
  flushUiState();
  // The plug-in tells when it has dealt with the step, whether it took it or had nothing to step to.
  if (hasPluginBridge()) noteHistoryStepSent();
  postToPlugin(command, 1);
}

export const undo = () => stepHistory('__undo');
export const redo = () => stepHistory('__redo');
