// The layout of the envelope graph, in drawing units.
import { ONE_POLE_TIME_SCALE } from '../../params';
import type { EnvFeel } from '../../sound/sound';
import { lerp, range } from '../../util/numbers';

export const GRAPH = { width: 188, height: 53, left: 4, right: 184, top: 4, bottom: 39 } as const;
export const PLOT_HEIGHT = GRAPH.bottom - GRAPH.top;

const SUSTAIN_WIDTH = 26;
const TIMED_WIDTH = GRAPH.right - GRAPH.left - SUSTAIN_WIDTH;
const FLOOR_WIDTH = 8;
const CURVE_SAMPLES = 97;

/** A delay or hold up to this long counts as absent. */
export const SHORTEST_TIME = 0.001;

export const TIMED_STAGES = ['Delay', 'Attack', 'Hold', 'Decay', 'Release'] as const;

/** In the order of the engine's stage numbers. */
export const STAGES = ['Delay', 'Attack', 'Hold', 'Decay', 'Sustain', 'Release'] as const;
export const CURVE_OF = { Attack: 'CurveA', Decay: 'CurveD', Release: 'CurveR' } as const;
export const SHAPE_FIELDS = [...STAGES, ...Object.values(CURVE_OF)] as const;

export type Stage = (typeof STAGES)[number];
export type TimedStage = (typeof TIMED_STAGES)[number];
export type CurvedStage = keyof typeof CURVE_OF;

/** Times in seconds, the sustain 0..1 and the curves -1..1. */
export type EnvelopeShape = Readonly<Record<(typeof SHAPE_FIELDS)[number], number>>;

export type Layout = Readonly<Record<Stage, { readonly from: number; readonly to: number }>>;
export type CurvePoint = readonly [x: number, level: number];

function logFade(value: number, low: number, high: number): number {
  if (value <= low) return 0;
  return value >= high ? 1 : Math.log(value / low) / Math.log(high / low);
}

/** Stages share the width by their times, but a short one keeps enough room to be seen and grabbed. */
export function stageWidths(shape: EnvelopeShape): Record<TimedStage, number> {
  const total = TIMED_STAGES.reduce((sum, stage) => sum + shape[stage], 0) || 1;
  const floorTime = Math.max(0.005, (FLOOR_WIDTH * total) / TIMED_WIDTH);
  const stages = TIMED_STAGES.map((stage) => {
    const time = shape[stage];
    const share = (time / total) * TIMED_WIDTH;
    const width = Math.max(
      share * logFade(time, SHORTEST_TIME, 0.005),
      FLOOR_WIDTH * logFade(time, SHORTEST_TIME, floorTime),
    );
    return { stage, width, pinned: width !== share };
  });
  const widthOf = (pinned: boolean) =>
    stages.reduce((sum, entry) => sum + (entry.pinned === pinned ? entry.width : 0), 0);
  const room = TIMED_WIDTH - widthOf(true);
  const squeeze = room > 0 ? Math.min(1, room / widthOf(false)) : 1;
  return Object.fromEntries(
    stages.map(({ stage, width, pinned }) => [stage, pinned ? width : width * squeeze]),
  ) as Record<TimedStage, number>;
}

export function layOut(shape: EnvelopeShape): Layout {
  const widths = { ...stageWidths(shape), Sustain: SUSTAIN_WIDTH };
  let x: number = GRAPH.left;
  return Object.fromEntries(STAGES.map((stage) => [stage, { from: x, to: (x += widths[stage]) }])) as Layout;
}

const steepnessOf = (curve: number, feel: EnvFeel) => curve * (feel === 2 ? 6 : 2.4);

export function curveLaw(u: number, curve: number, feel: EnvFeel): number {
  if (Math.abs(curve) < 0.001) return u;
  const steepness = steepnessOf(curve, feel);
  return Math.expm1(steepness * u) / Math.expm1(steepness);
}

export const isCurved = (stage: Stage): stage is CurvedStage => stage in CURVE_OF;

/** How far across a stage the playhead is. The engine measures a curved stage's progress by its level, not its time. */
export function stageFraction(shape: EnvelopeShape, stage: Stage, progress: number, feel: EnvFeel): number {
  if (stage === 'Sustain') return 1;
  const curve = isCurved(stage) ? shape[CURVE_OF[stage]] : 0;
  if (Math.abs(curve) < 0.001) return progress;
  const steepness = steepnessOf(curve, feel);
  return Math.log1p(progress * Math.expm1(steepness)) / steepness;
}

/** The level at the fraction `u` of a stage. */
export function stageLevel(shape: EnvelopeShape, stage: Stage, u: number, feel: EnvFeel): number {
  switch (stage) {
    case 'Delay':
      return 0;
    case 'Attack':
      return curveLaw(u, shape.CurveA, feel);
    case 'Hold':
      return 1;
    case 'Decay':
      return 1 - curveLaw(u, shape.CurveD, feel) * (1 - shape.Sustain);
    case 'Sustain':
      return shape.Sustain;
    case 'Release':
      return shape.Sustain * (1 - curveLaw(u, shape.CurveR, feel));
  }
}

export function levelAt(shape: EnvelopeShape, layout: Layout, x: number, feel: EnvFeel): number {
  const stage = STAGES.find((name) => x >= layout[name].from && x < layout[name].to);
  if (!stage) return 0;
  const { from, to } = layout[stage];
  return stageLevel(shape, stage, (x - from) / (to - from), feel);
}

const SAMPLE_XS = range(CURVE_SAMPLES).map((index) => lerp(GRAPH.left, GRAPH.right, index / (CURVE_SAMPLES - 1)));

/** One stage of the curve from node to node; a very narrow one is a vertical step. */
export function stagePoints(shape: EnvelopeShape, layout: Layout, stage: Stage, feel: EnvFeel): CurvePoint[] {
  const { from, to } = layout[stage];
  const level = (u: number) => stageLevel(shape, stage, u, feel);
  if (to - from < 0.5)
    return [
      [from, level(0)],
      [from, level(1)],
    ];
  const xs = [from, ...SAMPLE_XS.filter((x) => x > from && x < to), to];
  return xs.map((x) => [x, level((x - from) / (to - from))]);
}

export const curvePoints = (shape: EnvelopeShape, layout: Layout, feel: EnvFeel): CurvePoint[] =>
  STAGES.flatMap((stage) => stagePoints(shape, layout, stage, feel));

/** The time that lays a stage out at a width, with the other stages as they are. */
export function timeForWidth(
  shape: EnvelopeShape,
  stage: TimedStage,
  width: number,
  limits: { min: number; max: number },
): number {
  const widthAt = (time: number) => stageWidths({ ...shape, [stage]: time })[stage];
  if (widthAt(limits.min) >= width) return limits.min;
  if (widthAt(limits.max) <= width) return limits.max;
  let low = Math.max(limits.min, 0.00001);
  let high = limits.max;
  for (let round = 0; round < 40; round++) {
    const middle = Math.sqrt(low * high);
    if (widthAt(middle) < width) low = middle;
    else high = middle;
  }
  return Math.sqrt(low * high);
}

export const totalTime = (shape: EnvelopeShape) =>
  shape.Delay + shape.Hold + (shape.Attack + shape.Decay + shape.Release) * ONE_POLE_TIME_SCALE;

export function timeText(seconds: number): string {
  const milliseconds = Math.round(seconds * 1000);
  return milliseconds >= 1000 ? `${seconds.toFixed(2)}s` : `${milliseconds}ms`;
}

export const curveText = (curve: number) =>
  Math.abs(curve) < 0.005 ? 'LINEAR' : `⌒ ${curve > 0 ? '+' : ''}${curve.toFixed(2)}`;

export const levelY = (level: number) => GRAPH.bottom - level * PLOT_HEIGHT;

/** The curve as key tracking stretches it for a note, cut at the right edge. */
export function keyTracked(points: readonly CurvePoint[], keyTrack: number, note: number): CurvePoint[] {
  const stretch = 2 ** ((-keyTrack * (note - 60)) / 12);
  return points
    .map(([x, level]): CurvePoint => [GRAPH.left + (x - GRAPH.left) * stretch, level])
    .filter(([x]) => x <= GRAPH.right + 1e-6);
}

export interface PitchAxis {
  /** The degrees from the bottom of the plot to its top. */
  readonly span: number;
  readonly rungs: readonly number[];
  degreeY(degree: number): number;
  levelY(level: number): number;
}

/** An axis of whole periods of `count` picked degrees that holds the rest and the peak. */
export function pitchAxis(count: number, rest: number, peak: number): PitchAxis {
  const bottom = 0 - count * Math.ceil(-Math.min(0, rest, peak) / count);
  const span = count * Math.ceil(Math.max(0, rest, peak) / count) - bottom || count;
  const every = span <= 10 ? 1 : count * Math.max(1, Math.ceil(span / count / 9));
  const rungs = range(Math.floor(span / every) + 1).map((index) => bottom + index * every);
  const degreeY = (degree: number) => levelY((degree - bottom) / span);
  return {
    span,
    rungs: rungs.includes(peak) ? rungs : [...rungs, peak],
    degreeY,
    levelY: (level) => degreeY(lerp(rest, peak, level)),
  };
}
