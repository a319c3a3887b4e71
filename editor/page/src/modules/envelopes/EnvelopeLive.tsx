import { linePath, TRAIL } from '../../controls/drawing';
import { envelopeKey, type EnvelopeNumber } from '../../params';
import type { EnvFeel } from '../../sound/sound';
import { EnvelopeStage, type Playhead, useFeed, usePlain } from '../../state';
import { clampUnit, lerp } from '../../util/numbers';
import {
  type CurvePoint,
  curvePoints,
  type EnvelopeShape,
  GRAPH,
  keyTracked,
  type Layout,
  layOut,
  levelAt,
  stageFraction,
  STAGES,
} from './geometry';

const TRAIL_SPACING = 0.216;
const DOT_RADIUS = 1.7;

interface LiveProps {
  envelope: EnvelopeNumber;
  shape: EnvelopeShape;
  feel: EnvFeel;
  yOf(level: number): number;
}

function Playheads({ envelope, shape, feel, yOf, layout }: LiveProps & { layout: Layout }) {
  const own = useFeed(({ playheads }) => playheads[envelope - 1]!);
  const other = useFeed(({ playheads }) => (envelope === 3 ? undefined : playheads[2 - envelope]));
  /** Undefined while the envelope is idle. */
  const playheadX = ({ stage, position }: Playhead) => {
    const name = STAGES[stage];
    return name && lerp(layout[name].from, layout[name].to, stageFraction(shape, name, clampUnit(position), feel));
  };
  const [x, otherX] = [playheadX(own), other && playheadX(other)];
  const sustaining = own.stage === EnvelopeStage.Sustain;
  return (
    <g className="envelope-live">
      {other && otherX !== undefined && <circle cx={otherX} cy={yOf(other.value)} r={DOT_RADIUS} opacity={0.25} />}
      {x !== undefined &&
        !sustaining &&
        TRAIL.map(({ behind, opacity, radius }) => {
          const at = Math.max(GRAPH.left, x - behind * TRAIL_SPACING);
          return (
            <circle key={behind} cx={at} cy={yOf(levelAt(shape, layout, at, feel))} r={radius} opacity={opacity} />
          );
        })}
      {x !== undefined && (
        <circle className={sustaining ? 'is-sustaining' : undefined} cx={x} cy={yOf(own.value)} r={DOT_RADIUS} />
      )}
    </g>
  );
}

/** The curve as the playing note bends it: stretched by key tracking, and lowered by a soft touch. */
function NoteGhosts({ envelope, shape, feel, yOf, layout }: LiveProps & { layout: Layout }) {
  const playing = useFeed(({ playheads, note }) => note >= 0 && playheads[0].stage !== EnvelopeStage.Idle);
  const note = useFeed((feed) => feed.note);
  const velocity = useFeed((feed) => feed.velocity);
  const keyTrack = usePlain(envelopeKey(envelope, 'KeyTrack'));
  if (!playing || envelope === 3) return null;
  const curve = curvePoints(shape, layout, feel);
  const ghost = (points: CurvePoint[], gain: number) => (
    <path className="envelope-ghost" d={linePath(points.map(([x, level]) => [x, yOf(level * gain)]))} />
  );
  return (
    <>
      {Math.abs(keyTrack) > 1e-6 && ghost(keyTracked(curve, keyTrack, note), 1)}
      {envelope === 1 && velocity < 0.999 && ghost(curve, velocity)}
    </>
  );
}

export function EnvelopeLive(props: LiveProps) {
  const layout = layOut(props.shape);
  return (
    <>
      <NoteGhosts layout={layout} {...props} />
      <Playheads layout={layout} {...props} />
    </>
  );
}
