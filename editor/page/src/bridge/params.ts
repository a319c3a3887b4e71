// Keeps the value that the plug-in holds for each parameter, so that nothing it told the page is sent back.
import type { ParamKey, Wire } from '../params';
import { postToPlugin } from './channel';

const SMALLEST_CHANGE = 1e-6;

const lastWires = new Map<ParamKey, Wire>();

const sameWire = (a: Wire, b: Wire | undefined) => b !== undefined && Math.abs(a - b) < SMALLEST_CHANGE;

/** Undo and Redo steps that the plug-in has not answered yet. */
let stepsUnanswered = 0;

/**
 * The values that the page sent while an Undo or Redo waited for its answer. The plug-in takes them after the step,
 * so they outlast what the step's answer reports of them.
 */
const sentAfterStep = new Map<ParamKey, Wire>();

export function noteHistoryStepSent(): void {
  stepsUnanswered++;
}

/** Takes the answer to the oldest step. Returns the values that the page sent after that step, newest last. */
export function takeHistoryStepAnswer(): ReadonlyMap<ParamKey, Wire> {
  if (stepsUnanswered === 0) return new Map();
  const sent = new Map(sentAfterStep);
  if (--stepsUnanswered === 0) sentAfterStep.clear();
  return sent;
}

/** Whether a report of this value is older than what the page sent since. */
export const isSentAfterStep = (key: ParamKey) => sentAfterStep.has(key);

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
  if (stepsUnanswered > 0) sentAfterStep.set(key, wire);
  postToPlugin(key, wire);
}
