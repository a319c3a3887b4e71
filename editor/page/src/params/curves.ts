// Conversions between knob position, list index, plain value and wire value.
import { recordOf } from '../util/json';
import { clamp, lerp } from '../util/numbers';
import type { ControlKey } from './keys';
import { CONTROL_KEYS, knobParams, type ParamRange } from './table';
import { asWire, type ControlValue, type ListIndex, type Position, type Wire } from './units';

const between = (row: ParamRange, from: number, to: number, t: number) =>
  row.log ? from * (to / from) ** t : lerp(from, to, t);

const fraction = (row: ParamRange, from: number, to: number, value: number) =>
  row.log ? Math.log(value / from) / Math.log(to / from) : (value - from) / (to - from);

export function knobToPlain(row: ParamRange, position: Position): number {
  if (!row.curve) return between(row, row.min, row.max, position);
  const { breakNorm, breakVal } = row.curve;
  return position <= breakNorm
    ? between(row, row.min, breakVal, position / breakNorm)
    : between(row, breakVal, row.max, (position - breakNorm) / (1 - breakNorm));
}

export function plainToKnob(row: ParamRange, value: number): Position {
  if (!row.curve) return fraction(row, row.min, row.max, value) as Position;
  const { breakNorm, breakVal } = row.curve;
  return (
    value <= breakVal
      ? breakNorm * fraction(row, row.min, breakVal, value)
      : lerp(breakNorm, 1, fraction(row, breakVal, row.max, value))
  ) as Position;
}

export const plainToWire = (row: ParamRange, value: number): Wire => asWire((value - row.min) / (row.max - row.min));
export const wireToPlain = (row: ParamRange, wire: Wire): number => lerp(row.min, row.max, wire);

const isCurved = (row: ParamRange) => Boolean(row.log || row.curve);

export function knobToWire(key: ControlKey, position: Position): Wire {
  const row = knobParams[key];
  return isCurved(row) ? plainToWire(row, knobToPlain(row, position)) : asWire(position);
}

const indexToWire = (key: ControlKey, index: ListIndex): Wire =>
  plainToWire(knobParams[key], knobParams[key].min + index);

export const controlToWire = (key: ControlKey, value: ControlValue): Wire =>
  knobParams[key].holdsIndex ? indexToWire(key, value as ListIndex) : knobToWire(key, value as Position);

function controlToPlain(key: ControlKey, value: ControlValue): number {
  const row = knobParams[key];
  return row.holdsIndex ? row.min + value : knobToPlain(row, value as Position);
}

/** Clamps to the parameter's range, and rounds where the page keeps an index. */
export function plainToControl(key: ControlKey, plain: number): ControlValue {
  const row = knobParams[key];
  const value = clamp(plain, row.min, row.max);
  return row.holdsIndex ? (Math.round(value - row.min) as ListIndex) : plainToKnob(row, value);
}

export function wireToControl(key: ControlKey, wire: Wire): ControlValue {
  const row = knobParams[key];
  return row.holdsIndex || isCurved(row) ? plainToControl(key, wireToPlain(row, wire)) : (wire as number as Position);
}

export function controlToPosition(key: ControlKey, value: ControlValue): Position {
  const row = knobParams[key];
  return row.holdsIndex ? plainToKnob(row, row.min + value) : (value as Position);
}

export function positionToControl(key: ControlKey, position: Position): ControlValue {
  const row = knobParams[key];
  return row.holdsIndex ? plainToControl(key, knobToPlain(row, position)) : position;
}

export type Values = Readonly<Record<ControlKey, ControlValue>>;

/** Some values, as written by one edit. */
export type Writes = Partial<Record<ControlKey, ControlValue>>;

export const DEFAULT_VALUES: Values = recordOf(CONTROL_KEYS, (key) => plainToControl(key, knobParams[key].default));

export const plainOf = (values: Values, key: ControlKey): number => controlToPlain(key, values[key]);

/** The plain value of a switch or list parameter as a whole number. */
export const choiceOf = (values: Values, key: ControlKey): number => Math.round(plainOf(values, key));
