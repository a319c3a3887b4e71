import { asWire, type LfoKey, LFO_MODES, LFO_PATTERNS, type Wire } from '../params';
import { definedMembers, keysOf, numberOrFlag, objectOf, recordOf } from '../util/json';
import { clamp } from '../util/numbers';

/** Which of the two LFOs or the two motion lanes. */
export type PairIndex = 0 | 1;
export type Pair<T> = readonly [T, T];

export const PAIR: Pair<PairIndex> = [0, 1];
export const pairOf = <T>(make: (index: PairIndex) => T): Pair<T> => [make(0), make(1)];
export const withItem = <T>(pair: Pair<T>, index: PairIndex, item: T) => pairOf((i) => (i === index ? item : pair[i]));

/** The parameters of one LFO as plain values: 0..1, except the list indexes `pattern` and `mode`. `dot` is 0 or 1. */
export interface LfoFields {
  readonly rate: number;
  readonly phase: number;
  readonly delay: number;
  readonly pattern: number;
  readonly mode: number;
  readonly slew: number;
  readonly attack: number;
  readonly dot: number;
}

export interface Lfo extends LfoFields {
  readonly enabled: boolean;
}

export type LfoField = keyof LfoFields;

export const DEFAULT_LFO: Lfo = {
  rate: 0.3,
  phase: 0,
  delay: 0,
  pattern: 0,
  mode: 0,
  slew: 0,
  enabled: true,
  attack: 0,
  dot: 0,
};

const KEY_SUFFIXES = {
  rate: 'Rate',
  phase: 'PhaseOff',
  delay: 'Delay',
  pattern: 'Pattern',
  mode: 'Mode',
  slew: 'Slew',
  attack: 'Attack',
  dot: 'Dot',
} as const;

const HIGHEST_CHOICE: Partial<LfoFields> = { pattern: LFO_PATTERNS.length - 1, mode: LFO_MODES.length - 1, dot: 1 };

export const LFO_FIELDS = keysOf(KEY_SUFFIXES);

export const isLfoChoice = (field: LfoField) => field in HIGHEST_CHOICE;

export const lfoKey = (lfo: PairIndex, field: LfoField): LfoKey => `lfo${lfo === 0 ? 1 : 2}${KEY_SUFFIXES[field]}`;

export const LFO_FIELD_BY_KEY: ReadonlyMap<string, { lfo: PairIndex; field: LfoField }> = new Map(
  PAIR.flatMap((lfo) => LFO_FIELDS.map((field) => [lfoKey(lfo, field), { lfo, field }] as const)),
);

export function limitLfoField(field: LfoField, value: number): number {
  if (field === 'dot') return Number(value > 0.5);
  return clamp(isLfoChoice(field) ? Math.round(value) : value, 0, HIGHEST_CHOICE[field] ?? 1);
}

export const lfoFieldToWire = (field: LfoField, value: number): Wire => asWire(value / (HIGHEST_CHOICE[field] ?? 1));
export const wireToLfoField = (field: LfoField, wire: Wire) =>
  limitLfoField(field, wire * (HIGHEST_CHOICE[field] ?? 1));

export const lfoFields = (lfo: LfoFields): LfoFields => recordOf(LFO_FIELDS, (field) => lfo[field]);

export const lfoWires = (index: PairIndex, lfo: LfoFields) =>
  LFO_FIELDS.map((field) => [lfoKey(index, field), lfoFieldToWire(field, lfo[field])] as const);

/** The usable fields of a stored LFO object. */
export function readLfoFields(stored: unknown, fields: readonly LfoField[] = LFO_FIELDS): Partial<LfoFields> {
  return definedMembers(
    recordOf(fields, (field) => {
      const value = numberOrFlag(objectOf(stored)[field]);
      return value === undefined ? undefined : limitLfoField(field, value);
    }),
  );
}
