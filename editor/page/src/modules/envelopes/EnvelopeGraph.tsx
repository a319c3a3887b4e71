import { type ReactNode, useState } from 'react';
import { classes } from '../../controls/classes';
import { type Point } from '../../controls/pointer';
import {
  type EditedEnvelope,
  EnvelopeHandles,
  type Handle,
  nodePoint,
  type PitchView,
  plotOf,
} from './EnvelopeHandles';
import {
  CURVE_OF,
  curvePoints,
  curveText,
  type EnvelopeShape,
  GRAPH,
  type Layout,
  layOut,
  levelY,
  PLOT_HEIGHT,
  TIMED_STAGES,
  timeText,
  totalTime,
} from './geometry';

const SHORT_RUNG = 10;

interface EnvelopeGraphProps extends EditedEnvelope {
  /** The pitch envelope's view, whose levels are degrees and which has no level grid. */
  pitchView: boolean;
  synced: boolean;
  loops: boolean;
  /** The live drawing, between the curve and its handles. */
  children: ReactNode;
}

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

function Guides({ pitch, pitchView }: { pitch: PitchView | undefined; pitchView: boolean }) {
  if (pitch)
    return pitch.axis.rungs.map((degree) => (
      <path
        key={degree}
        className="envelope-rung"
        style={{ stroke: pitch.colour(degree) }}
        d={`M${GRAPH.left} ${pitch.axis.degreeY(degree)}H${degree === pitch.peak ? GRAPH.right : GRAPH.left + SHORT_RUNG}`}
      />
    ));
  // Without picked degrees the pitch view has no axis at all.
  if (pitchView) return null;
  return [1, 0.5].map((level) => (
    <path key={level} className="envelope-grid" d={`M${GRAPH.left} ${levelY(level)}H${GRAPH.right}`} />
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
  const { shape, far, pitch, pitchView, feel, synced, loops, children } = props;
  const [dragged, setDragged] = useState<Handle | null>(null);
  const { layout, yOf, path, placeOf, differingAt } = plotOf(props);
  const curve = curvePoints(shape, layout, feel);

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
        <Guides pitch={pitch} pitchView={pitchView} />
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
        <EnvelopeHandles envelope={props} onDrag={setDragged} />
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
