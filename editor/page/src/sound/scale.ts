// The degrees of the current tuning, the picks among them and the ratio lock that snaps to the picks.
import { asPosition, knobParams, knobToPlain, plainToKnob, type Position } from '../params';
import { arrayOf, isNumber } from '../util/json';
import { leastBy, range, wrap } from '../util/numbers';
import type { TuningData } from './attachments';

export const MAX_PICKS = 8;
export const UNISON_ONLY: readonly number[] = [0];

/** A uniform draw from 0 up to, but not including, 1. */
export type Random = () => number;

export interface Fraction {
  readonly p: number;
  readonly q: number;
}

export interface ScaleEntry {
  readonly degree: number;
  readonly ratio: number;
  readonly label: string;
  readonly fraction: Fraction | null;
}

export interface Scale {
  /** The degrees of the first period, the unison first. */
  readonly entries: readonly ScaleEntry[];
  readonly period: number;
}

const RATIO = knobParams.ratio;
const MAX_DENOMINATOR = 524288;

export const cents = (ratio: number) => 1200 * Math.log2(ratio);

/** The fraction that a ratio is, found by continued fractions. */
function fractionOf(ratio: number): Fraction | null {
  let [p, q, lastP, lastQ] = [Math.floor(ratio), 1, 1, 0];
  let rest = ratio - p;
  while (q <= MAX_DENOMINATOR) {
    if (Math.abs(p / q - ratio) <= 1e-13) return { p, q };
    const term = Math.floor(1 / rest);
    rest = 1 / rest - term;
    [p, q, lastP, lastQ] = [term * p + lastP, term * q + lastQ, p, q];
  }
  return null;
}

function scaleEntry(degree: number, ratio: number, written = ''): ScaleEntry {
  if (degree === 0) return { degree, ratio: 1, label: '1:1', fraction: { p: 1, q: 1 } };
  // Intervals arrive with twelve decimals, too few to find a third again, so a written fraction comes first.
  const parts = /^(\d+)\/(\d+)$/.exec(written);
  const fraction = fractionOf(parts ? Number(parts[1]) / Number(parts[2]) : ratio);
  const readable = fraction && (parts || fraction.q < 1000);
  return { degree, ratio, fraction, label: readable ? `${fraction.p}:${fraction.q}` : `${Math.round(cents(ratio))}¢` };
}

/** The equal-tempered semitones go by the just intervals they stand for. */
const SEMITONE_LABELS = ['1:1', '16:15', '9:8', '6:5', '5:4', '4:3', '7:5', '3:2', '8:5', '5:3', '16:9', '15:8'];

export const EQUAL_TEMPERAMENT: Scale = {
  entries: SEMITONE_LABELS.map((label, degree) => ({ ...scaleEntry(degree, 2 ** (degree / 12)), label })),
  period: 2,
};

/** Leaves out degrees that the oscillator cannot reach and degrees that repeat an earlier one. */
export function scaleOf(tuning: TuningData | null): Scale {
  if (!tuning) return EQUAL_TEMPERAMENT;
  const texts = tuning.intervals.map((ratio) => ratio.toFixed(6));
  const usable = (ratio: number, degree: number) =>
    degree === 0 || (ratio >= RATIO.min && ratio <= RATIO.max && texts.indexOf(texts[degree]!) === degree);
  return {
    entries: tuning.intervals.flatMap((ratio, degree) =>
      usable(ratio, degree) ? [scaleEntry(degree, ratio, tuning.labels?.[degree])] : [],
    ),
    period: tuning.period > 1 ? tuning.period : 2,
  };
}

const orUnison = (picks: readonly number[]) => (picks.length > 0 ? picks : UNISON_ONLY);

/** The degrees of a stored list of [degree, octave] pairs. */
export const storedDegrees = (stored: unknown): number[] =>
  [
    ...new Set(
      arrayOf(stored)
        .map((pair) => arrayOf(pair)[0])
        .filter(isNumber)
        .map(Math.trunc),
    ),
  ].slice(0, MAX_PICKS);

export const readPicks = (stored: unknown) => orUnison(storedDegrees(stored));
export const pickPairs = (picks: readonly number[]) => picks.map((degree) => [degree, 0] as const);

export const prunePicks = (scale: Scale, picks: readonly number[]) =>
  orUnison(picks.filter((degree) => scale.entries.some((entry) => entry.degree === degree)));

/** The picked entries by rising ratio; never empty. */
export function ratioSet(scale: Scale, picks: readonly number[]): ScaleEntry[] {
  const kept = prunePicks(scale, picks);
  return scale.entries.filter((entry) => kept.includes(entry.degree)).sort((a, b) => a.ratio - b.ratio);
}

export function shiftPicks(scale: Scale, picks: readonly number[], direction: number): number[] {
  const degrees = scale.entries.map((entry) => entry.degree);
  return prunePicks(scale, picks).map((degree) => degrees[wrap(degrees.indexOf(degree) + direction, degrees.length)]!);
}

const randomInteger = (random: Random, min: number, max: number) => min + Math.floor(random() * (max - min + 1));

function lowestScoring(entries: readonly ScaleEntry[], count: number, score: (entry: ScaleEntry) => number) {
  const scored = entries.map((entry) => ({ degree: entry.degree, score: score(entry) }));
  return orUnison(
    scored
      .sort((a, b) => a.score - b.score)
      .slice(0, count)
      .map(({ degree }) => degree),
  );
}

export function randomPicks({ entries }: Scale, random: Random): readonly number[] {
  const count = randomInteger(random, Math.min(3, entries.length), Math.min(MAX_PICKS, entries.length));
  return lowestScoring(entries, count, () => random());
}

/** How far an interval is from a simple one: its own fraction, or a nearby small one with a price for the distance. */
function complexity({ ratio, fraction }: ScaleEntry): number {
  const nearby = range(16).map((index) => {
    const q = index + 1;
    const p = Math.round(ratio * q);
    const distance = Math.abs(cents(ratio) - cents(p / q));
    return p >= 1 && distance <= 20 ? Math.log2(p * q) + distance / 10 : Infinity;
  });
  // A finite ceiling keeps the chance term in play among degrees that are near no simple interval.
  return Math.min(fraction ? Math.log2(fraction.p * fraction.q) : Infinity, ...nearby, 1e6);
}

export function characterPicks({ entries }: Scale, character: 'consonant' | 'dissonant', random: Random) {
  const [candidates, sign] = character === 'consonant' ? [entries, 1] : [entries.slice(1), -1];
  const count = randomInteger(random, 2, MAX_PICKS);
  return lowestScoring(candidates, count, (entry) => sign * complexity(entry) + random() - 0.5);
}

/** The locked Ratio knob: the nearest picked ratio in any period, or the knob's lowest position. */
export function snapRatio(position: Position, ratios: readonly number[], period: number): Position {
  const wanted = knobToPlain(RATIO, position);
  const candidates = ratios
    .flatMap((ratio) => {
      const periods = Math.round(Math.log(wanted / ratio) / Math.log(period));
      return [-1, 0, 1].map((offset) => ratio * period ** (periods + offset));
    })
    .filter((ratio) => ratio >= RATIO.min && ratio <= RATIO.max);
  const nearest = leastBy(candidates, (ratio) => Math.abs(ratio - wanted));
  const snapped = nearest === undefined ? 0 : plainToKnob(RATIO, nearest);
  return asPosition(position < Math.abs(snapped - position) ? 0 : snapped);
}

const PROBE_STEP = 0.005;

/** The next stop of the locked Ratio knob in a direction; the same position at either end. */
export function stepRatio(position: Position, direction: number, ratios: readonly number[], period: number): Position {
  for (let probe = 1; probe * PROBE_STEP <= 1; probe++) {
    const snapped = snapRatio(asPosition(position + Math.sign(direction) * probe * PROBE_STEP), ratios, period);
    if ((snapped - position) * Math.sign(direction) > 1e-6) return snapped;
  }
  return position;
}

const PULL_REACH = 0.04;

/** The unlocked Ratio knob is drawn gently toward a picked ratio. */
export function pullRatio(position: Position, ratios: readonly number[]): Position {
  const mark = ratios.map((ratio) => plainToKnob(RATIO, ratio)).find((at) => Math.abs(at - position) < PULL_REACH);
  if (mark === undefined) return position;
  const closeness = 1 - Math.abs(position - mark) / PULL_REACH;
  return asPosition(position + (mark - position) * closeness * closeness * 0.5);
}

export interface RatioGuide {
  readonly label: string;
  readonly ratio: number;
  readonly position: Position;
}

export const ratioGuide = ({ label, ratio }: { label: string; ratio: number }): RatioGuide => ({
  label,
  ratio,
  position: plainToKnob(RATIO, ratio),
});

/** Shown until the plug-in has told its tuning. */
export const FALLBACK_GUIDES = [
  { label: '1', ratio: 1 },
  { label: 'r2', ratio: 1.41 },
  { label: '3.5', ratio: 3.5 },
  { label: '7', ratio: 7 },
  { label: '11', ratio: 11 },
].map(ratioGuide);

/** A ratio named after the guide it repeats, with the number of periods between them, or else as a number. */
export function ratioReadout(ratio: number, guides: readonly RatioGuide[], period: number, locked: boolean): string {
  const repeats = guides.map((guide) => {
    const periods = Math.round(Math.log(ratio / guide.ratio) / Math.log(period));
    return { guide, periods, error: Math.abs((guide.ratio * period ** periods) / ratio - 1) };
  });
  const match =
    leastBy(
      repeats.filter(({ error }) => error <= 0.001),
      ({ periods }) => Math.abs(periods),
    ) ?? (locked ? leastBy(repeats, ({ error }) => error) : undefined);
  if (!match) return `${ratio.toFixed(2)}x`;
  const { guide, periods } = match;
  return periods === 0 ? guide.label : `${guide.label} ${periods > 0 ? '+' : '-'}${Math.abs(periods)}`;
}
