import { linePath } from '../../controls/drawing';
import { Knob } from '../../controls/Knob';
import { EnvelopeStage, useFeed, usePlain } from '../../state';
import { lerp, range } from '../../util/numbers';

const PLOT = { width: 196, height: 48, margin: 6 };

const place = (touch: number, level: number) =>
  [lerp(PLOT.margin, PLOT.width - PLOT.margin, touch), lerp(PLOT.height - PLOT.margin, PLOT.margin, level)] as const;

/** The loudness of a note from its velocity after the curve. */
const loudness = (velocity: number, amount: number) => (amount >= 0 ? 1 - amount : 1) + velocity * amount;

function PlayedNote({ exponent, amount }: { exponent: number; amount: number }) {
  const velocity = useFeed((feed) => (feed.playheads[0].stage === EnvelopeStage.Idle ? null : feed.velocity));
  if (velocity === null) return null;
  const [x, y] = place(velocity ** (1 / exponent), loudness(velocity, amount));
  return <circle className="envelope-live" cx={x} cy={y} r={1.7} />;
}

/** Loudness against touch. */
function Response() {
  const exponent = 2 ** (-2 * usePlain('velCurve'));
  const amount = usePlain('velAmp');
  const touches = range(49).map((index) => (index / 48) ** 2);
  return (
    <div className="screen" data-tip="env.velface">
      <svg viewBox={`0 0 ${PLOT.width} ${PLOT.height}`} role="img" aria-label="Velocity response">
        {[0, 0.5, 1].map((level) => (
          <path key={level} className="envelope-grid" d={linePath([place(0, level), place(1, level)])} />
        ))}
        <path
          className="envelope-curve"
          d={linePath(touches.map((touch) => place(touch, loudness(touch ** exponent, amount))))}
        />
        <PlayedNote exponent={exponent} amount={amount} />
      </svg>
    </div>
  );
}

export function VelocityFace() {
  return (
    <div className="velocity-face">
      <Response />
      <div className="knobs">
        <Knob param="velAmp" tip="env.velAmp" />
        <Knob param="velTimbre" tip="env.vel" name="Timbre" />
        <Knob param="velFold" tip="env.velFold" />
        <Knob param="velCurve" tip="env.velCurve" />
      </div>
    </div>
  );
}
