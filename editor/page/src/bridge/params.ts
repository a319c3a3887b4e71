// Keeps the value that the plug-in holds for each parameter, so that nothing it told the page is sent back.
import type { ParamKey, Wire } from '../params';
import { postToPlugin } from './channel';

const SMALLEST_CHANGE = 1e-6;

const lastWires = new Map<ParamKey, Wire>();

const sameWire = (a: Wire, b: Wire | undefined) => b !== undefined && Math.abs(a - b) < SMALLEST_CHANGE;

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
  postToPlugin(key, wire);
}
