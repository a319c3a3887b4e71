// Keeps the value that the plug-in holds for each parameter, so that nothing it told the page is sent back.
import type { ParamKey, Wire } from '../params';
import { postToPlugin } from './channel';
import { holdMark } from './gestures';

const SMALLEST_CHANGE = 1e-6;

const lastWires = new Map<ParamKey, Wire>();

const sameWire = (a: Wire, b: Wire | undefined) => b !== undefined && Math.abs(a - b) < SMALLEST_CHANGE;

/**
 * What the page sent after an Undo, a Redo or a new sound that the plug-in has not answered yet. The plug-in takes it
 * after that request, so it outlasts what the plug-in tells until then, the whole state that the request may bring
 * included.
 */
export interface SentMeanwhile {
  readonly values: Map<ParamKey, Wire>;
  /**
   * The settings changed, such as a lane's or an LFO's switch, by the name of their command, or by their member of the
   * view state when only the view state carries them (a filter's knob choice, the plate's side).
   */
  readonly settings: Map<string, unknown>;
}

interface Unanswered extends SentMeanwhile {
  readonly request: 'step' | 'sound';
  /** A sound that the plug-in refused, which it answers with the whole state that it kept. */
  refused: boolean;
  /** The hold mark when the request was sent: a hold begun after it is no hold that the answer loads during. */
  readonly sentAt: number;
}

/**
 * One record for each request that the plug-in has not answered yet, oldest first. Each holds what was sent after its
 * request, so the oldest holds everything that a report from the plug-in can be older than.
 */
const unanswered: Unanswered[] = [];

const NOTHING_SENT: SentMeanwhile = { values: new Map(), settings: new Map() };

function awaitAnswer(request: Unanswered['request']): Unanswered {
  const record = { request, refused: false, sentAt: holdMark(), values: new Map(), settings: new Map() };
  unanswered.push(record);
  return record;
}

function forget(record: SentMeanwhile | undefined) {
  const at = unanswered.findIndex((held) => held === record);
  if (at >= 0) unanswered.splice(at, 1);
}

export function noteHistoryStepSent(): void {
  awaitAnswer('step');
}

/** The plug-in has dealt with the oldest step; what it sends from now on follows that step. */
export function noteHistoryStepDone(): void {
  forget(unanswered.find(({ request }) => request === 'step'));
}

/** A new sound went to the plug-in. The handle is for its answer. */
export const noteSoundSent = (): object => awaitAnswer('sound');

/** The plug-in took the sound, or refused it and sends the whole state that it kept next. */
export function noteSoundAnswered(handle: object, taken: boolean): void {
  const record = unanswered.find((held) => held === handle);
  if (!record || taken) return forget(record);
  record.refused = true;
}

/**
 * Whether the page has sent a request after the one that a whole state from the plug-in answers. The plug-in took that
 * request after the state, so by the time the page reads the state it holds another one, or the same when the request
 * changed nothing. Ask before taking what was sent before the state.
 */
export const isWholeStateOvertaken = () => unanswered.length > 1;

/** Whether the page waits for the answer to any request. */
export const isAnswerAwaited = () => unanswered.length > 0;

/**
 * For a whole state from the plug-in: what the page sent after the oldest request still unanswered, newest last. The
 * plug-in took all of it after that state.
 */
export function takeSentBeforeWholeState(): SentMeanwhile {
  const oldest = unanswered[0];
  if (oldest?.refused) forget(oldest);
  return oldest ?? NOTHING_SENT;
}

/** Whether the next whole state from the plug-in is the one that it kept when it refused a sound, and so no load. */
export const isKeptStateNext = () => unanswered[0]?.refused === true;

/**
 * Whether the next whole state from the plug-in answers an Undo or a Redo sent before the hold open now began. The
 * plug-in took that step before the hold, so the state is no load during it.
 */
export const isStepFromBeforeHoldNext = () => {
  const oldest = unanswered[0];
  return oldest?.request === 'step' && oldest.sentAt < holdMark();
};

/** Whether a report of this value is older than what the page sent since. */
export const isSentSinceReport = (key: ParamKey) => (unanswered[0] ?? NOTHING_SENT).values.has(key);

/** Notes a setting that the user changed, which the answer to an earlier request may still report as it was. */
export function noteSettingSent(name: string, value: unknown): void {
  for (const { settings } of unanswered) {
    settings.delete(name);
    settings.set(name, value);
  }
}

export function recordWire(key: ParamKey, wire: Wire): void {
  lastWires.set(key, wire);
}

/** The value that the plug-in holds for a parameter, as far as the page knows. */
export const heldWire = (key: ParamKey): Wire | undefined => lastWires.get(key);

/** Sends a new value. `shown` is what the control showed until now, which the morph may have moved. */
export function sendParamToPlugin(key: ParamKey, wire: Wire, shown?: Wire): void {
  const held = lastWires.get(key);
  const morphed = shown !== undefined && held !== undefined && !sameWire(shown, held);
  if (sameWire(wire, morphed ? shown : held)) return;
  recordWire(key, wire);
  for (const { values } of unanswered) {
    values.delete(key);
    values.set(key, wire);
  }
  postToPlugin(key, wire);
}
