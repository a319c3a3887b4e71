// Keeps the value that the plug-in holds for each parameter, so that nothing it told the page is sent back.
import type { ParamKey, Wire } from '../params';
import { postToPlugin } from './channel';

const SMALLEST_CHANGE = 1e-6;

const lastWires = new Map<ParamKey, Wire>();

const sameWire = (a: Wire, b: Wire | undefined) => b !== undefined && Math.abs(a - b) < SMALLEST_CHANGE;

/** What the page sent after an Undo or Redo: the plug-in takes it after the step, so it outlasts what the step brings. */
export interface SentAfterStep {
  readonly values: Map<ParamKey, Wire>;
  /** The commands of settings, such as a lane's or an LFO's switch, by name. */
  readonly settings: Map<string, unknown>;
}

/**
 * One record for each Undo or Redo that the plug-in has not answered yet, oldest first. Each holds what was sent
 * after its step, so the oldest holds everything that a report from the plug-in can be older than.
 */
const unansweredSteps: SentAfterStep[] = [];

const NOTHING_SENT: SentAfterStep = { values: new Map(), settings: new Map() };

export function noteHistoryStepSent(): void {
  unansweredSteps.push({ values: new Map(), settings: new Map() });
}

/** The plug-in has dealt with the oldest step; what it sends from now on follows that step. */
export function noteHistoryStepDone(): void {
  unansweredSteps.shift();
}

/**
 * What the page sent after the oldest step still unanswered, newest last. The plug-in took all of it after whatever
 * it sends until that step is done.
 */
export const sentAfterOldestStep = (): SentAfterStep => unansweredSteps[0] ?? NOTHING_SENT;

/** Whether a report of this value is older than what the page sent since. */
export const isSentAfterStep = (key: ParamKey) => sentAfterOldestStep().values.has(key);

/** Notes a setting sent as a command, which a step's answer may still report as it was. */
export function noteSettingSent(name: string, value: unknown): void {
  for (const { settings } of unansweredSteps) {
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
  for (const { values } of unansweredSteps) {
    values.delete(key);
    values.set(key, wire);
  }
  postToPlugin(key, wire);
}
