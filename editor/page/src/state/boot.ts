import {
  holdAfresh,
  installCallbacks,
  isKeptStateNext,
  isStepFromBeforeHoldNext,
  noteHistoryStepDone,
  passKeysToHost,
  postToPlugin,
  watchGestures,
  watchTextFocus,
} from '../bridge';
import { attachmentCallbacks } from './attachments';
import { trackCables } from './cables';
import { feedCallbacks } from './feed';
import { noteMtsStatus, noteTuningReceived, startHandshake } from './handshake';
import { trackModified } from './identity';
import { receiveEngineParam, receiveParam } from './incoming';
import { receivePatchDone } from './patch';
import { dropLostPicks } from './picks';
import { listPresets, presetCallbacks } from './presets';
import { forgetOvertakenSides, receiveUiState, resendOvertakenSides } from './restore';
import { receiveSide, receiveSideGenerations, receiveSideParam, receiveSideTaken } from './sides';
import {
  receiveGardenDegrees,
  receiveTuningData,
  receiveTuningFiles,
  receiveTuningLoadResult,
  useTuning,
} from './tuning';
import { watchPresses } from './sound';
import { flushUiState, syncUiState } from './uiStateSync';
import { useView } from './view';

/** Connects the page to the plug-in, once for the life of the document. */
export function boot(): void {
  installCallbacks({
    ...feedCallbacks,
    ...attachmentCallbacks,
    ...presetCallbacks,
    virelaSetParam: receiveParam,
    virelaSetParamFromDsp: receiveEngineParam,
    virelaSetUIState(text) {
      // The state that answers a refused sound is the one that plays already, and the one that answers a step taken
      // before the gesture began came before the gesture's step: either leaves that step open.
      const loaded = !isKeptStateNext() && !isStepFromBeforeHoldNext();
      receiveUiState(text);
      if (loaded) holdAfresh();
    },
    virelaFlushUiState: flushUiState,
    virelaApplyPatchDone(generation, ok, message) {
      receivePatchDone(generation, ok, message);
      if (ok === true) forgetOvertakenSides();
    },
    virelaSetSnapshotSeq: receiveSideGenerations,
    virelaSetSnapshotSide: receiveSide,
    virelaSetSnapshotParam: receiveSideParam,
    virelaSnapshotTaken: receiveSideTaken,
    virelaHistoryStepDone() {
      noteHistoryStepDone();
      resendOvertakenSides();
    },
    virelaSetUndoState: (canUndo, canRedo) =>
      useView.setState({ canUndo: Boolean(canUndo), canRedo: Boolean(canRedo) }),
    virelaTuningFileList: receiveTuningFiles,
    virelaTuningLoadResult: receiveTuningLoadResult,
    virelaSetGardenDegrees: receiveGardenDegrees,
    virelaSetMTSStatus(connected) {
      useTuning.setState({ mtsConnected: Boolean(connected) });
      noteMtsStatus(Boolean(connected));
    },
    virelaSetTuningData(tuning) {
      if (receiveTuningData(tuning)) dropLostPicks();
      noteTuningReceived();
    },
  });
  trackModified();
  trackCables();
  syncUiState();
  watchGestures();
  watchPresses();
  watchTextFocus();
  passKeysToHost();
  window.addEventListener('contextmenu', (event) => event.preventDefault());

  postToPlugin('__listTunings', 0);
  listPresets();
  startHandshake();
}
