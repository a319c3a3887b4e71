import { type PointerEvent, type ReactNode, useState } from 'react';
import { classes } from '../../controls/classes';
import { linePath } from '../../controls/drawing';
import { beginDrag, plateScale, type Point, useLatest, windowBox } from '../../controls/pointer';
import type { EnvFeel } from '../../sound/sound';
import { clamp, clampUnit, lerp } from '../../util/numbers';
import {
  CURVE_OF,
  type CurvedStage,
  type CurvePoint,
  curvePoints,
  curveText,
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
  timeText,
  totalTime,
} from './geometry';

const FINE_DRAG = 0.18;
const BOW_TRAVEL = 30;
const TAB_WIDTH = 8;
const SHORT_RUNG = 10;

export interface PitchView {
  readonly axis: PitchAxis;
  readonly peak: number;
  label(degree: number): string;
  colour(degree: number): string;
  onPeak(degree: number): void;
}

interface EnvelopeGraphProps {
  shape: EnvelopeShape;
  /** The far morph side's envelope and the stages in which it differs from the near side's. */
  far?: { shape: EnvelopeShape; differing: readonly Stage[] };
  pitch?: PitchView;
  feel: EnvFeel;
  synced: boolean;
  loops: boolean;
  limits(stage: TimedStage): { min: number; max: number };
  onEdit(changes: Partial<EnvelopeShape>): void;
  onReset(field: keyof EnvelopeShape): void;
  onRelink(stage: Stage): void;
  onPoint(stage: Stage | null): void;
  /** The live drawing, between the curve and its handles. */
  children: ReactNode;
}

type Handle = { kind: 'node'; stage: TimedStage } | { kind: 'bow'; stage: CurvedStage };

/** The node at the end of the decay also carries the sustain level, which is what it mostly stands for. */
const stageOfNode = (stage: TimedStage): Stage => (stage === 'Decay' ? 'Sustain' : stage);

const nodePoint = (shape: EnvelopeShape, layout: Layout, stage: TimedStage): CurvePoint => [
  layout[stage].to,
  stageLevel(shape, stage, 1, 2),
];

function chipText({ kind, stage }: Handle, shape: EnvelopeShape, pitch: PitchView | undefined): string {
  const name = stage.toUpperCase();
  if (kind === 'bow') return `${name}  ${curveText(shape[CURVE_OF[stage]])}`;
  if (stage === 'Attack' && pitch) return `${pitch.peak > 0 ? '+' : ''}${pitch.peak}  ${pitch.label(pitch.peak)}`;
  const time = `${name}  ${timeText(shape[stage])}`;
  return stage === 'Decay' ? `${time}  SUSTAIN  ${Math.round(shape.Sustain * 100)}%` : time;
}

/** A label beside a place of the graph, on the side that has room for it. */
function Chip({ x, y, children }: Point & { children: string }) {
  const across = x / GRAPH.width;
  const style = {
    left: `${across * 100}%`,
    top: `${((y < 20 ? y + 3 : y - 13) / GRAPH.height) * 100}%`,
    translate: `${-across * 100}%`,
  };
  return (
    <output className="envelope-chip" style={style}>
      {children}
    </output>
  );
}

function Guides({ pitch }: { pitch: PitchView | undefined }) {
  if (!pitch)
    return [1, 0.5].map((level) => (
      <path key={level} className="envelope-grid" d={`M${GRAPH.left} ${levelY(level)}H${GRAPH.right}`} />
    ));
  return pitch.axis.rungs.map((degree) => (
    <path
      key={degree}
      className="envelope-rung"
      style={{ stroke: pitch.colour(degree) }}
      d={`M${GRAPH.left} ${pitch.axis.degreeY(degree)}H${degree === pitch.peak ? GRAPH.right : GRAPH.left + SHORT_RUNG}`}
    />
  ));
}

function Ruler({ shape, layout, synced }: { shape: EnvelopeShape; layout: Layout; synced: boolean }) {
  return (
    <g className={classes('envelope-ruler', synced && 'is-synced')} data-tip="env.time">
      <path className="envelope-baseline" d={`M${GRAPH.left} ${GRAPH.bottom}H${GRAPH.right}`} />
      {TIMED_STAGES.map(
        (stage) =>
          shape[stage] > 0 && (
            <path key={stage} className="envelope-tick" d={`M${layout[stage].to} ${GRAPH.bottom + 2}v2`} />
          ),
      )}
      <text x={GRAPH.left} y={GRAPH.height - 3}>
        0
      </text>
      <text x={GRAPH.right} y={GRAPH.height - 3} textAnchor="end">
        {timeText(totalTime(shape))}
      </text>
    </g>
  );
}

export function EnvelopeGraph(props: EnvelopeGraphProps) {
  const { shape, far, pitch, feel, synced, loops, limits, onReset, onRelink, onPoint, children } = props;
  const latest = useLatest(props);
  const [dragged, setDragged] = useState<Handle | null>(null);
  const layout = layOut(shape);
  const yOf = pitch?.axis.levelY ?? levelY;
  const place = ([x, level]: CurvePoint): Point => ({ x, y: yOf(level) });
  const path = (points: readonly CurvePoint[], toY = yOf) => linePath(points.map(([x, level]) => [x, toY(level)]));
  const curve = curvePoints(shape, layout, feel);

  const placeOf = ({ kind, stage }: Handle) =>
    place(
      kind === 'node'
        ? nodePoint(shape, layout, stage)
        : [lerp(layout[stage].from, layout[stage].to, 0.5), stageLevel(shape, stage, 0.5, feel)],
    );
  const differingAt = (stage: TimedStage) => [stageOfNode(stage), stage].find((name) => far?.differing.includes(name));

  /** Applies a movement, in drawing units, to the envelope as it was at the press. */
  function drag({ kind, stage }: Handle, moved: Point) {
    const { onEdit, pitch: currentPitch } = latest.current;
    if (kind === 'bow') {
      const field = CURVE_OF[stage];
      return onEdit({ [field]: clamp(shape[field] + (stage === 'Attack' ? moved.y : -moved.y) / BOW_TRAVEL, -1, 1) });
    }
    const time = timeForWidth(shape, stage, layout[stage].to - layout[stage].from + moved.x, limits(stage));
    onEdit({ [stage]: time, ...(stage === 'Decay' && { Sustain: clampUnit(shape.Sustain - moved.y / PLOT_HEIGHT) }) });
    if (stage !== 'Attack' || !pitch) return;
    const peak = Math.round(pitch.peak - (moved.y / PLOT_HEIGHT) * pitch.axis.span);
    if (peak !== currentPitch?.peak) pitch.onPeak(peak);
  }

  function handleProps(handle: Handle) {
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
        const moved = { x: 0, y: 0 };
        setDragged(handle);
        beginDrag(press, {
          move({ step, event }) {
            const factor = unitsPerPixel * (event.shiftKey ? FINE_DRAG : 1);
            moved.x += step.x * factor;
            moved.y += step.y * factor;
            drag(handle, moved);
          },
          end: () => setDragged(null),
        });
      },
    };
  }

  const bows = (Object.keys(CURVE_OF) as CurvedStage[]).filter((stage) => layout[stage].to - layout[stage].from > 1);
  const isPresent = (stage: TimedStage) => shape[stage] > SHORTEST_TIME;
  const tabs = (['Delay', 'Hold'] as const).filter((stage) => !isPresent(stage));
  const tabsShareHeight = tabs.length === 2 && layout.Attack.to - GRAPH.left <= TAB_WIDTH;
  const tabHeight = tabsShareHeight ? PLOT_HEIGHT / 2 : PLOT_HEIGHT;
  const farLayout = far && layOut(far.shape);

  return (
    <div className="envelope-graph screen">
      <svg
        viewBox={`0 0 ${GRAPH.width} ${GRAPH.height}`}
        role="img"
        aria-label={`Envelope of ${timeText(totalTime(shape))}`}
      >
        <linearGradient id="envelope-wash" x2="0" y2="1">
          <stop stopColor="var(--tint)" stopOpacity={0.3} />
          <stop offset={1} stopColor="var(--tint)" stopOpacity={0.03} />
        </linearGradient>
        <Guides pitch={pitch} />
        <Ruler shape={shape} layout={layout} synced={synced} />
        {loops && (
          <g className="envelope-loop">
            <rect
              x={layout.Attack.from}
              y={GRAPH.top}
              width={layout.Decay.to - layout.Attack.from}
              height={PLOT_HEIGHT}
            />
            <path d={`M${layout.Decay.to} ${GRAPH.top}V${GRAPH.bottom}`} />
          </g>
        )}
        {/* Without depth the pitch curve lies flat, so its shape is hinted at. */}
        {pitch && yOf(0) === yOf(1) && <path className="envelope-ghost" d={path(curve, levelY)} />}
        {far && farLayout && far.differing.length > 0 && (
          <g className="envelope-far">
            <path d={path(curvePoints(far.shape, farLayout, feel))} />
            {TIMED_STAGES.filter(differingAt).map((stage) => (
              <path key={stage} d={path([nodePoint(shape, layout, stage), nodePoint(far.shape, farLayout, stage)])} />
            ))}
          </g>
        )}
        <path d={`${path(curve)}Z`} fill="url(#envelope-wash)" />
        <path className="envelope-curve" d={path(curve)} />
        {children}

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
      </svg>
      {dragged ? (
        <Chip {...placeOf(dragged)}>{chipText(dragged, shape, pitch)}</Chip>
      ) : (
        pitch &&
        pitch.peak !== 0 && (
          <Chip x={GRAPH.right} y={yOf(1)}>
            {pitch.label(pitch.peak)}
          </Chip>
        )
      )}
    </div>
  );
}
