// Applying a whole sound: the page shows it at once, sends it as one document and waits for the plug-in's answer.
import {
  endStepRun,
  hasPluginBridge,
  holdApart,
  noteSettingSent,
  noteSoundAnswered,
  noteSoundSent,
  type NumberCommand,
  postJsonToPlugin,
  postToPlugin,
  recordWire,
} from '../bridge';
import { asPosition } from '../params';
import { allocateModCables } from '../sound/folding';
import { buildPatchBody } from '../sound/patchDocument';
import { ZERO_LEVELS } from '../sound/sections';
import type { PageState } from '../sound/sound';
import type { ViewContext } from '../sound/uiState';
import { entriesOf, isNumber, isString } from '../util/json';
import { useAttachments } from './attachments';
import { isStateReceived } from './handshake';
import { currentSignature, setBaseline, useIdentity } from './identity';
import { noteSoundLoaded, restingSound, useSound } from './sound';
import { useTuning } from './tuning';
import {
  dropUiState,
  lastPatchGeneration,
  nextPatchGeneration,
  passRefusedGeneration,
  viewContext,
  withoutEcho,
} from './uiStateSync';
import { setNotice } from './view';

const ANSWER_WITHIN_MS = 2000;

type ListCommand = `__seq${'Steps' | 'Ties'}_${0 | 1}`;

/** A lane setting or an LFO switch. */
export type Setting = [name: NumberCommand, value: number] | [name: ListCommand, value: readonly number[]];

/** Runs while a patch waits for its answer. */
let answerTimer: ReturnType<typeof setTimeout> | undefined;
/** The generations of the patches that wait for their answers, oldest first. */
let unanswered: number[] = [];
/** The handles of the patches' answers, by generation. */
const answerHandles = new Map<number, object>();

/**
 * Whether a patch still waits for its answer. The plug-in answers in order, so what it tells of the sides meanwhile
 * answers edits made before the patch, and describes sides that the patch has replaced.
 */
export const isPatchUnanswered = () => unanswered.length > 0;

/**
 * Sends a setting that the user changed. One changed while a patch waits for its answer goes at once all the same:
 * the plug-in takes messages in order, so it lands on the sound that the patch brings, and inside the undo step of the
 * edit that made it, with the rest of that edit.
 */
export function sendSetting(...[name, value]: Setting): void {
  if (!isStateReceived()) return;
  noteSettingSent(name, value);
  if (typeof value === 'number') postToPlugin(name as NumberCommand, value);
  else postJsonToPlugin(name as ListCommand, value);
}

function endFlight() {
  clearTimeout(answerTimer);
  answerTimer = undefined;
}

function sendPatch(state: PageState, view: ViewContext) {
  const { body, sound, wires } = buildPatchBody(state, nextPatchGeneration(), view);
  // A new sound is an undo step of its own, never part of the run of wheel notches or keys before it.
  endStepRun();
  noteSoundLoaded();
  endFlight();
  dropUiState();
  for (const [key, wire] of entriesOf(wires)) recordWire(key, wire);
  withoutEcho(() => {
    useSound.setState({
      ...sound,
      restingFader: asPosition(sound.values.crossfader),
      copies: { A: null, B: null },
      captures: {},
    });
    useTuning.setState({ localFile: body.uiState.localTuningFile });
  });
  if (!hasPluginBridge()) return;
  answerTimer = setTimeout(() => {
    endFlight();
    setNotice("couldn't reach the plugin");
  }, ANSWER_WITHIN_MS);
  unanswered.push(body.gen);
  answerHandles.set(body.gen, noteSoundSent());
  postJsonToPlugin('__applyPatch', body);
}

/** Loads a preset and makes it the current one. When its cables do not fit, a notice says so and nothing changes. */
export function applyPresetState(preset: PageState, name: string, location: string | null): void {
  const folding = allocateModCables(preset, preset.sides);
  if (!folding.ok) {
    const subject = name || useIdentity.getState().name || 'this preset';
    return setNotice(`'${subject}' needs ${folding.needed} cables for its front lanes and ${folding.free} are free`);
  }
  // A new sound is an undo step of its own, whatever gesture its file's answer lands in.
  holdApart(() => {
    sendPatch(folding.state, { ...viewContext(), presetName: name, presetLocation: location, presetModified: false });
    withoutEcho(() => {
      useIdentity.setState({ name, location });
      setBaseline(currentSignature());
    });

    // A tuning that the previous preset brought along must not colour this one; one that the user chose stays.
    const { localFile, source, mtsConnected } = useTuning.getState();
    if (!preset.tuning && localFile === null && source === 'file' && !mtsConnected) postToPlugin('__clearTuning', 0);
  });
}

/** Everything that a saved preset holds. */
export function currentPageState(): PageState {
  const { line, groove, shapes, sample } = useAttachments.getState();
  return {
    ...restingSound(),
    starts: ZERO_LEVELS,
    depths: ZERO_LEVELS,
    motionCables: true,
    line,
    groove,
    lfoShapes: shapes,
    samplePath: sample.status === 'none' ? null : sample.path,
    tuning: useTuning.getState().data,
  };
}

/** Replaces the sound with a variation of itself; shapes, sample, tuning and the preset's name stay as they are. */
export function applyVariation(vary: (state: PageState) => PageState): void {
  const state = vary({ ...currentPageState(), lfoShapes: undefined, samplePath: null, tuning: null });
  sendPatch(state, { ...viewContext(), presetModified: true });
}

export function receivePatchDone(generation: unknown, ok: unknown, message: unknown): void {
  // The plug-in answers in order, and without the generation when it could not read the document at all.
  const answered = generation === 0 && !ok ? unanswered[0] : generation;
  if (!isNumber(answered)) return;
  for (const sent of unanswered.filter((sent) => sent <= answered)) {
    // A refused sound is answered with the whole state that the plug-in kept, which the edits since land on.
    noteSoundAnswered(answerHandles.get(sent)!, ok === true || sent !== answered);
    answerHandles.delete(sent);
  }
  unanswered = unanswered.filter((sent) => sent > answered);
  if (answered !== lastPatchGeneration()) return;
  endFlight();
  if (!ok) {
    dropUiState();
    passRefusedGeneration();
  }
  setNotice(ok ? null : `couldn't load this preset (${isString(message) ? message : ''})`);
}
