// The records that travel with a sound but are not parameters. Each reader accepts exactly what the plug-in accepts,
// so that a damaged record reads as absent instead of refusing the preset around it.
import { checkShapePoints, type ShapePoint } from './shapePoints';
import { arrayOf, isIntegerIn, isNumber, isObject, isString, numberOr, objectOf } from '../util/json';

export interface LinePattern {
  readonly seed: number;
  readonly rollDensity: number;
  /** Without the members below the plug-in draws the pattern from its seed again. */
  readonly rootPick?: number;
  readonly pitch?: readonly number[];
  readonly root?: string;
  readonly cells?: string;
}

const LINE_STEPS = 64;
const DEFAULT_ROLL_DENSITY = 32;

function validCells(cells: string): boolean {
  if (cells.length !== 2 * LINE_STEPS * LINE_STEPS || !/^[0-9a-f]*$/.test(cells)) return false;
  return cells.match(/../g)!.every((digits, index) => {
    const cell = parseInt(digits, 16);
    const [low, high] = [cell & 3, (cell >> 2) & 3];
    return cell < 32 && low <= 2 && high <= 2 && (low > 0 || index % LINE_STEPS > 0);
  });
}

export function readLinePattern(stored: unknown): LinePattern | null {
  const { seed, rollDensity, rootPick, pitch, root, cells } = objectOf(stored);
  if (!isIntegerIn(seed, 0, 0xffffffff)) return null;
  const roll = { seed, rollDensity: isIntegerIn(rollDensity, 1, LINE_STEPS) ? rollDensity : DEFAULT_ROLL_DENSITY };
  const whole =
    isIntegerIn(rootPick, 0, 255) &&
    Array.isArray(pitch) &&
    pitch.length === LINE_STEPS &&
    pitch.every((draw) => isIntegerIn(draw, 0, 0xffff)) &&
    isString(root) &&
    /^[01]{64}$/.test(root) &&
    isString(cells) &&
    validCells(cells);
  return whole ? { ...roll, rootPick, pitch, root, cells } : roll;
}

export type GrooveNote = readonly [start: number, velocity: number, length: number];

export interface Groove {
  readonly name: string;
  /** In beats. */
  readonly len: number;
  readonly notes: readonly GrooveNote[];
}

const MAX_GROOVE_BEATS = 64;
const MAX_GROOVE_NOTES = 256;

const isTriple = (value: unknown): value is GrooveNote =>
  Array.isArray(value) && value.length === 3 && value.every(isNumber);

export function readGroove(stored: unknown): Groove | null {
  const { name, len, notes } = objectOf(stored);
  if (!isString(name) || !/^[A-Z0-9 ]{1,12}$/.test(name)) return null;
  if (!isIntegerIn(len, 4, MAX_GROOVE_BEATS) || len % 4 !== 0) return null;
  if (!Array.isArray(notes) || !isIntegerIn(notes.length, 1, MAX_GROOVE_NOTES) || !notes.every(isTriple)) return null;
  // The plug-in judges the notes in single precision.
  const single = notes.map((note) => [Math.fround(note[0]), note[1], Math.fround(note[2])] as const);
  const playable = single.every(
    ([start, velocity, length], index) =>
      (index === 0 ? start >= 0 : start > single[index - 1]![0]) &&
      start < len &&
      isIntegerIn(velocity, 1, 127) &&
      length > 0 &&
      length <= MAX_GROOVE_BEATS,
  );
  return playable ? { name, len, notes } : null;
}

export interface LfoShape {
  /** False while the LFO plays its built-in pattern; the points stay stored. */
  readonly drawn: boolean;
  readonly name: string;
  readonly points: readonly ShapePoint[];
}

export type LfoShapeSet = Readonly<Record<'lfo1' | 'lfo2', Readonly<Record<'A' | 'B', LfoShape | null>>>>;

function readLfoShape(stored: unknown): LfoShape | null {
  if (!isObject(stored) || checkShapePoints(stored.points)) return null;
  const points = stored.points as ShapePoint[];
  if (checkShapePoints(points.map((point) => point.map(Math.fround)))) return null;
  const { name } = stored;
  const validName = isString(name) && name.length <= 12 && /^[A-Z0-9-]+( [A-Z0-9-]+)*$/.test(name);
  return { drawn: Boolean(stored.drawn), name: validName ? name : '', points };
}

export function readLfoShapes(stored: unknown): LfoShapeSet {
  const sides = (lfo: unknown) => ({ A: readLfoShape(objectOf(lfo).A), B: readLfoShape(objectOf(lfo).B) });
  return { lfo1: sides(objectOf(stored).lfo1), lfo2: sides(objectOf(stored).lfo2) };
}

export const hasShape = ({ lfo1, lfo2 }: LfoShapeSet) => [lfo1.A, lfo1.B, lfo2.A, lfo2.B].some(Boolean);

export interface TuningData {
  readonly name: string;
  readonly period: number;
  /** Each degree's ratio to the first. */
  readonly intervals: readonly number[];
  readonly labels?: readonly string[];
}

const MAX_DEGREES = 64;
const FILE_SOURCE = 'file:';

/** What a tuning in force is called where no name of its own and no file tells. */
export const UNTITLED_TUNING = 'Untitled tuning';

/** The name to show for a tuning in force: its file's stem, else its own name, else one that claims no tuning. */
export function tuningName(tuning: TuningData, source: unknown): string {
  const file = isString(source) && source.startsWith(FILE_SOURCE) ? source.slice(FILE_SOURCE.length) : '';
  return file.replace(/\.scl$/i, '') || tuning.name || UNTITLED_TUNING;
}

export function readTuning(stored: unknown): TuningData | null {
  const tuning = objectOf(stored);
  const intervals = arrayOf(tuning.intervals);
  const period = numberOr(tuning.period, 2);
  if (!isIntegerIn(intervals.length, 1, MAX_DEGREES) || !intervals.every(isNumber) || period <= 0) return null;
  return {
    name: isString(tuning.name) ? tuning.name : '',
    period,
    intervals,
    ...(Array.isArray(tuning.labels) && { labels: tuning.labels.map((label) => (isString(label) ? label : '')) }),
  };
}
