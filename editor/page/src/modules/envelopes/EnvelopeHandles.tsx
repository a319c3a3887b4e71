import { type PointerEvent } from 'react';
import { classes } from '../../controls/classes';
import { linePath } from '../../controls/drawing';
import { beginDrag, plateScale, type Point, useLatest, windowBox } from '../../controls/pointer';
import type { EnvFeel } from '../../sound/sound';
import { clamp, clampUnit, lerp } from '../../util/numbers';
import {
  CURVE_OF,
  type CurvedStage,
  type CurvePoint,
  type EnvelopeShape,
  GRAPH,
  type Layout,
  layOut,
  levelY,
  type PitchAxis,
  PLOT_HEIGHT,
  SHORTEST_TIME,
  type Stage,
  stageLevel,
  stagePoints,
  TIMED_STAGES,
  type TimedStage,
  timeForWidth,
} from './geometry';

const FINE_DRAG = 0.18;
const BOW_TRAVEL = 30;
const TAB_WIDTH = 8;

export interface PitchView {
  readonly axis: PitchAxis;
  readonly peak: number;
  label(degree: number): string;
  colour(degree: number): string;
  onPeak(degree: number): void;
}

export interface EditedEnvelope {
  shape: EnvelopeShape;
  /** The far morph side's envelope and the stages in which it differs from the near side's. */
  far?: { shape: EnvelopeShape; differing: readonly Stage[] };
  pitch?: PitchView;
  feel: EnvFeel;
  limits(stage: TimedStage): { min: number; max: number };
  onEdit(changes: Partial<EnvelopeShape>): void;
  onReset(field: keyof EnvelopeShape): void;
  onRelink(stage: Stage): void;
  onPoint(stage: Stage | null): void;
}

export type Handle = { kind: 'node'; stage: TimedStage } | { kind: 'bow'; stage: CurvedStage };

/** The node at the end of the decay also carries the sustain level, which is what it mostly stands for. */
const stageOfNode = (stage: TimedStage): Stage => (stage === 'Decay' ? 'Sustain' : stage);

export const nodePoint = (shape: EnvelopeShape, layout: Layout, stage: TimedStage): CurvePoint => [
  layout[stage].to,
  stageLevel(shape, stage, 1, 2),
];

/** Where an envelope's parts lie in the graph. */
export function plotOf({ shape, far, pitch, feel }: EditedEnvelope) {
  const layout = layOut(shape);
  const yOf = pitch?.axis.levelY ?? levelY;
  const place = ([x, level]: CurvePoint): Point => ({ x, y: yOf(level) });
  const path = (points: readonly CurvePoint[], toY = yOf) => linePath(points.map(([x, level]) => [x, toY(level)]));
  const placeOf = ({ kind, stage }: Handle) =>
    place(
      kind === 'node'
        ? nodePoint(shape, layout, stage)
        : [lerp(layout[stage].from, layout[stage].to, 0.5), stageLevel(shape, stage, 0.5, feel)],
    );
  const differingAt = (stage: TimedStage) => [stageOfNode(stage), stage].find((name) => far?.differing.includes(name));

  return { layout, yOf, path, placeOf, differingAt };
}

interface EnvelopeHandlesProps {
  envelope: EditedEnvelope;
  onDrag(handle: Handle | null): void;
}

/** Gives the properties that make an element act as a handle. */
function useHandleProps({ envelope, onDrag }: EnvelopeHandlesProps) {
  const { onReset, onRelink, onPoint } = envelope;
  const latest = useLatest(envelope);
  const { differingAt } = plotOf(envelope);

  /** Applies a movement, in drawing units, to the envelope as it was when the movement began. */
  function drag({ kind, stage }: Handle, from: EditedEnvelope, moved: Point) {
    const { shape, pitch, limits } = from;
    const { onEdit, pitch: currentPitch } = latest.current;
    if (kind === 'bow') {
      const field = CURVE_OF[stage];
      return onEdit({ [field]: clamp(shape[field] + (stage === 'Attack' ? moved.y : -moved.y) / BOW_TRAVEL, -1, 1) });
    }
    const { from: start, to } = layOut(shape)[stage];
    const time = timeForWidth(shape, stage, to - start + moved.x, limits(stage));
    onEdit({ [stage]: time, ...(stage === 'Decay' && { Sustain: clampUnit(shape.Sustain - moved.y / PLOT_HEIGHT) }) });
    if (stage !== 'Attack' || !pitch) return;
    const peak = Math.round(pitch.peak - (moved.y / PLOT_HEIGHT) * pitch.axis.span);
    if (peak !== currentPitch?.peak) pitch.onPeak(peak);
  }

  return (handle: Handle) => {
    const isNode = handle.kind === 'node';
    const differing = isNode ? differingAt(handle.stage) : undefined;
    return {
      'data-tip': differing ? 'env.diverged' : isNode ? 'env.node' : 'env.bow',
      'data-handle': `${handle.stage} ${handle.kind}`,
      onPointerEnter: () => onPoint(isNode ? stageOfNode(handle.stage) : handle.stage),
      onPointerLeave: () => onPoint(null),
      onDoubleClick: () => onReset(isNode ? stageOfNode(handle.stage) : CURVE_OF[handle.stage]),
      onPointerDown(press: PointerEvent<SVGElement>) {
        if (press.button !== 0) return;
        if (press.altKey && differing) return onRelink(differing);
        const graph = press.currentTarget.ownerSVGElement!;
        const unitsPerPixel = (GRAPH.width * plateScale()) / windowBox(graph).width;
        let from = envelope;
        const moved = { x: 0, y: 0 };
        onDrag(handle);
        beginDrag(press, {
          owner: latest,
          // A sound that loads during the drag brings its own envelope, which the drag goes on from.
          reload() {
            from = latest.current;
            moved.x = moved.y = 0;
          },
          move({ step, event }) {
            const factor = unitsPerPixel * (event.shiftKey ? FINE_DRAG : 1);
            moved.x += step.x * factor;
            moved.y += step.y * factor;
            drag(handle, from, moved);
          },
          end: () => onDrag(null),
        });
      },
    };
  };
}

export function EnvelopeHandles(props: EnvelopeHandlesProps) {
  const { shape, feel } = props.envelope;
  const { layout, yOf, path, placeOf, differingAt } = plotOf(props.envelope);
  const handleProps = useHandleProps(props);
  const bows = (Object.keys(CURVE_OF) as CurvedStage[]).filter((stage) => layout[stage].to - layout[stage].from > 1);
  const isPresent = (stage: TimedStage) => shape[stage] > SHORTEST_TIME;
  const tabs = (['Delay', 'Hold'] as const).filter((stage) => !isPresent(stage));
  const tabsShareHeight = tabs.length === 2 && layout.Attack.to - GRAPH.left <= TAB_WIDTH;
  const tabHeight = tabsShareHeight ? PLOT_HEIGHT / 2 : PLOT_HEIGHT;

  return (
    <>
      {bows.map((stage) => (
        <g key={stage} className="envelope-bow" {...handleProps({ kind: 'bow', stage })}>
          <path d={path(stagePoints(shape, layout, stage, feel))} />
        </g>
      ))}
      {tabs.map((stage) => {
        const y = stage === 'Delay' ? GRAPH.bottom - tabHeight : GRAPH.top;
        return (
          <rect
            key={stage}
            className="envelope-tab"
            x={layout[stage].to - TAB_WIDTH / 2}
            y={y}
            width={TAB_WIDTH}
            height={tabHeight}
            rx={2}
            {...handleProps({ kind: 'node', stage })}
          />
        );
      })}
      {bows.map((stage) => {
        const { x, y } = placeOf({ kind: 'bow', stage });
        return (
          <circle
            key={stage}
            className="envelope-bow-point"
            cx={x}
            cy={y}
            r={1.1}
            {...handleProps({ kind: 'bow', stage })}
          />
        );
      })}
      {isPresent('Delay') && <circle className="envelope-start" cx={GRAPH.left} cy={yOf(0)} r={1.2} />}
      {TIMED_STAGES.filter((stage) => stage !== 'Hold' || isPresent(stage)).map((stage) => {
        const { x, y } = placeOf({ kind: 'node', stage });
        const lit = stage === 'Decay' || (stage === 'Delay' && isPresent(stage));
        return (
          <g
            key={stage}
            className={classes('envelope-node', lit && 'is-lit', differingAt(stage) && 'is-diverged')}
            transform={`translate(${x} ${y})`}
            {...handleProps({ kind: 'node', stage })}
          >
            <circle r={4} />
            <circle r={2} />
          </g>
        );
      })}
    </>
  );
}
