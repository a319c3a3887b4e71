import { clamp } from '../util/numbers';
import { knobToPlain } from './curves';
import type { Unit } from './knobs';
import {
  DIVISIONS,
  EXPR_TARGETS,
  FOLD_TYPES,
  LFO_LINK_RATIOS,
  LINE_RUN_MODES,
  OSC_TYPES,
  PAIR_MODES,
  SHAPE_MODES,
  SLOT_SIDES,
  SLOT_SOURCES,
  SLOT_TARGETS,
} from './lists';
import type { KnobRow } from './table';
import type { Position } from './units';

/** Turns an envelope time into the time its curve takes to cover nine tenths of the way. */
export const ONE_POLE_TIME_SCALE = Math.LN10 / (2 * Math.PI);

type Format = (plain: number, row: KnobRow) => string;

const signed = (value: number) => `${value > 0 ? '+' : ''}${value}`;
const rounded = (suffix: string) => (plain: number) => `${Math.round(plain)}${suffix}`;
const either = (off: string, on: string) => (plain: number) => (plain > 0.5 ? on : off);
const listed = (list: readonly string[]) => (plain: number) => list[clamp(Math.round(plain), 0, list.length - 1)]!;
const listedOr = (list: readonly string[], fallback: string) => (plain: number) => list[Math.round(plain)] ?? fallback;

const thousands = (value: number, small: string, large: string) =>
  Math.round(value) < 1000 ? `${Math.round(value)} ${small}` : `${(value / 1000).toFixed(1)} ${large}`;

function decibels(plain: number, row: KnobRow): string {
  const [level, decimals] = row.min < 0 ? [plain * 12, 0] : [plain > 0.001 ? 20 * Math.log10(plain) : -60, 1];
  return `${level >= 0 ? '+' : ''}${level.toFixed(decimals)} dB`;
}

const FORMATS: Record<Unit, Format> = {
  '': (plain, row) => plain.toFixed(row.max <= 1 ? 2 : 1),
  '%': (plain) => `${Math.round(plain * 100)}%`,
  '%r': (plain, row) => `${Math.round((plain / row.max) * 100)}%`,
  '±%': (plain) => `${signed(Math.round(plain * 100))}%`,
  ms: (plain) => thousands(plain, 'ms', 's'),
  s: (plain, row) => thousands(plain * (row.onePole ? ONE_POLE_TIME_SCALE : 1) * 1000, 'ms', 's'),
  Hz: (plain) => thousands(plain, 'Hz', 'kHz'),
  dB: decibels,
  x: (plain) => `${plain.toFixed(1)}x`,
  cents: rounded(' cents'),
  st: rounded(' st'),
  partials: rounded(' partials'),
  int: rounded(''),
  intpct: rounded('%'),
  sint: (plain) => signed(Math.round(plain)),
  deg: (plain) => signed(Math.round(plain)),
  sync: either('free', 'sync'),
  onoff: either('off', 'on'),
  filtertype: either('SVF', 'Ladder'),
  filterroute: either('Serial', 'Parallel'),
  noiseplace: either('Before', 'After'),
  foldplace: either('Before', 'After'),
  slotway: either('two-way', 'one-way'),
  bendunits: either('keys', 'semitones'),
  pairmode: either(...PAIR_MODES),
  div: listed(DIVISIONS),
  shapemode: listed(SHAPE_MODES),
  slotside: listed(SLOT_SIDES),
  voiceswitch: listed(['Shared', 'Retrig', 'Free']),
  lpgsource: listed(['ENV 1', 'ENV 2', 'ENV 3']),
  foldtype: listed(FOLD_TYPES),
  osctype: listed(OSC_TYPES),
  exprtarget: listed(EXPR_TARGETS),
  linerun: listed(LINE_RUN_MODES),
  linkratio: listedOr(LFO_LINK_RATIOS, '1:1'),
  slotsource: listedOr(SLOT_SOURCES, 'none'),
  slottarget: listedOr(SLOT_TARGETS, 'none'),
};

export function valueText(row: KnobRow, position: Position | undefined): string {
  if (position === undefined || !Number.isFinite(position)) return '—';
  return FORMATS[row.unit](knobToPlain(row, position), row);
}
