// Drawn LFO shapes: their playback, fitting a function with points, and the editor's tools.
import { LFO_PATTERNS } from '../../params';
import type { Random } from '../../sound/scale';
import type { ShapePoint } from '../../sound/shapePoints';
import { clamp, clampUnit, lerp, range, wrap } from '../../util/numbers';
import { patternFormula } from '../lfos/patterns';

export type Points = readonly ShapePoint[];

const roundShapeNumber = (value: number) => Number(value.toPrecision(9));
export const shapePoint = (x: number, y: number, curve = 0): ShapePoint => [
  roundShapeNumber(x),
  roundShapeNumber(y),
  roundShapeNumber(curve),
];

export function bendCurve(t: number, curve: number): number {
  const steepness = 8 * curve;
  return Math.abs(steepness) < 0.01 ? t : Math.expm1(steepness * t) / Math.expm1(steepness);
}

export function shapeValueAt(points: Points, phase: number): number {
  const x = phase - Math.floor(phase);
  let segment = 0;
  while (segment + 2 < points.length && points[segment + 1]![0] <= x) segment++;
  const [x0, y0, curve] = points[segment]!;
  const [x1, y1] = points[segment + 1]!;
  return lerp(y0, y1, bendCurve(x1 > x0 ? clampUnit((x - x0) / (x1 - x0)) : 1, curve));
}

/** The shape as a line to draw, with its jumps upright. */
export function shapeOutline(points: Points): [x: number, y: number][] {
  return points.flatMap(([x0, y0, curve], index): [number, number][] => {
    const next = points[index + 1];
    if (!next || curve === 0) return [[x0, y0]];
    return range(24).map((step) => [lerp(x0, next[0], step / 24), lerp(y0, next[1], bendCurve(step / 24, curve))]);
  });
}

const FIT = { lastSample: 256, tolerance: 0.03, maxPoints: 24 };
const GOLDEN = 0.618034;

function goldenSectionMinimum(cost: (value: number) => number, low: number, high: number): number {
  for (let round = 0; round < 28; round++) {
    const reach = GOLDEN * (high - low);
    if (cost(high - reach) < cost(low + reach)) high = low + reach;
    else low = high - reach;
  }
  return (low + high) / 2;
}

/** The bend that best follows the samples between two breakpoints, and the sample that it misses most. */
function fitSegment(samples: readonly number[], from: number, to: number) {
  const [y0, y1] = [samples[from]!, samples[to]!];
  const inner = samples.slice(from + 1, to);
  const misses = (curve: number) =>
    inner.map((y, index) => Math.abs(y - lerp(y0, y1, bendCurve((index + 1) / (to - from), curve))));
  const bends = inner.length > 0 && Math.abs(y1 - y0) >= 1e-6;
  const best = bends ? goldenSectionMinimum((curve) => Math.hypot(...misses(curve)), -1, 1) : 0;
  const curve = Math.abs(best) < 0.01 ? 0 : best;
  const distances = misses(curve);
  const miss = Math.max(0, ...distances);
  return { from, to, curve, miss, worstSample: from + 1 + distances.indexOf(miss) };
}

function fitShapeToFunction(valueAt: (x: number) => number): Points {
  const samples = range(FIT.lastSample + 1).map((index) => clampUnit(valueAt(index / FIT.lastSample)));
  const segments = [fitSegment(samples, 0, FIT.lastSample)];
  while (segments.length + 1 < FIT.maxPoints) {
    const worst = segments.reduce((a, b) => (b.miss > a.miss ? b : a));
    if (worst.miss <= FIT.tolerance) break;
    const { from, to, worstSample } = worst;
    segments.splice(
      segments.indexOf(worst),
      1,
      fitSegment(samples, from, worstSample),
      fitSegment(samples, worstSample, to),
    );
  }
  return [
    ...segments.map(({ from, curve }) => shapePoint(from / FIT.lastSample, samples[from]!, curve)),
    shapePoint(1, samples[FIT.lastSample]!),
  ];
}

const fittedPatterns: Points[] = [];
export const fittedPattern = (pattern: number): Points =>
  (fittedPatterns[pattern] ??= fitShapeToFunction(patternFormula(pattern)));

// prettier-ignore
const BASIC_SHAPES: Record<string, Points> = {
  ramp: [[0, 0, 0], [1, 1, 0]],
  saw: [[0, 1, 0], [1, 0, 0]],
  tri: [[0, 0, 0], [0.5, 1, 0], [1, 0, 0]],
  square: [[0, 1, 0], [0.5, 1, 0], [0.5, 0, 0], [1, 0, 0]],
};

const STARTING_SHAPES = [...Object.keys(BASIC_SHAPES), ...LFO_PATTERNS];

/** The starting shape after or before a name; from any other name the cycle is entered at one of its ends. */
export function nextStartingShape(name: string, direction: number): { name: string; points: Points } {
  const index = STARTING_SHAPES.indexOf(name);
  const next = STARTING_SHAPES[wrap(index < 0 ? Math.min(0, direction) : index + direction, STARTING_SHAPES.length)]!;
  return {
    name: next,
    points: BASIC_SHAPES[next] ?? fittedPattern(LFO_PATTERNS.findIndex((pattern) => pattern === next)),
  };
}

/** Columns per cycle; 0 is off. */
export const GRIDS = [0, 2, 3, 4, 6, 8, 12, 16, 24, 32];

const SMOOTHING_SPAN = 0.0625;

export const SHAPE_TOOLS = {
  Random(_points, grid, random) {
    const count = clamp(grid || 8, 2, 16);
    const points = range(count).map((index) => shapePoint(index / count, random(), lerp(-0.4, 0.4, random())));
    return [...points, shapePoint(1, points[0]![1])];
  },
  Steps(points, grid) {
    const count = clamp(grid || 8, 2, 32);
    return range(count).flatMap((index) => {
      const y = shapeValueAt(points, (index + 0.5) / count);
      return [shapePoint(index / count, y), shapePoint((index + 1) / count, y)];
    });
  },
  Smooth: (points) =>
    fitShapeToFunction(
      (x) => range(9).reduce((sum, tap) => sum + shapeValueAt(points, x + (tap / 8 - 0.5) * SMOOTHING_SPAN), 0) / 9,
    ),
  Mirror(points) {
    const half = points.filter(([x]) => x < 0.5);
    // A curve belongs to the point where its segment starts, which in the mirrored half is the other end.
    const curveInto = (index: number) => 0 - (half[index - 1]?.[2] ?? 0);
    const mirrored = half.map(([x, y], index) => shapePoint(1 - x, y, curveInto(index))).reverse();
    return [...half, shapePoint(0.5, shapeValueAt(points, 0.5), curveInto(half.length)), ...mirrored];
  },
  Flip: (points) => points.map(([x, y, curve]) => shapePoint(x, 1 - y, curve)),
} satisfies Record<string, (points: Points, grid: number, random: Random) => Points>;

export const SHAPE_NAME_LENGTH = 12;

export const sanitizeShapeNameOnPage = (text: string) =>
  text
    .replace(/[^A-Za-z0-9-]+/g, ' ')
    .trim()
    .toUpperCase()
    .slice(0, SHAPE_NAME_LENGTH)
    .trim();
