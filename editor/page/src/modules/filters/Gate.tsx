import { classes } from '../../controls/classes';
import { linePath } from '../../controls/drawing';
import { Knob } from '../../controls/Knob';
import { declineFocus, keyedOrClicked } from '../../controls/pointer';
import { Lock } from '../../controls/Word';
import { setPlain, useChoice, usePosition } from '../../state';
import { lerp, range } from '../../util/numbers';

const WINDOW = { width: 80, height: 32, margin: 4 };

/** A sketch of the gate's brightness after a strike: as high as the tone, as long as the response, rippled by the ring. */
function strike(tone: number, response: number, ring: number) {
  const { width, height, margin } = WINDOW;
  const place = (time: number, level: number) =>
    [lerp(margin, width - margin, time), lerp(height - margin, margin, level)] as const;
  const fall = range(61).map((index) => {
    const time = index / 60;
    const level = lerp(0.35, 1, tone) * Math.exp(-((time / lerp(0.07, 0.5, response)) ** 0.8));
    return place(0.02 + 0.98 * time, level * (1 - 0.22 * ring * (1 - Math.cos(time * 50))));
  });
  return linePath([place(0, 0), ...fall]);
}

function GateWindow({ on }: { on: boolean }) {
  const path = strike(usePosition('lpgTone'), usePosition('lpgResponse'), usePosition('lpgRing'));
  return (
    <button
      type="button"
      className="gate-window screen"
      role="switch"
      aria-checked={on}
      aria-label="Low-pass gate"
      data-tip="gate.switch"
      onMouseDown={declineFocus}
      onClick={(event) => keyedOrClicked(event, event.currentTarget, () => setPlain('lpg', Number(!on)))}
    >
      <svg viewBox={`0 0 ${WINDOW.width} ${WINDOW.height}`} aria-hidden>
        <path className="wave-wash" d={`${path}V${WINDOW.height - WINDOW.margin}Z`} />
        <path className="wave-line" d={path} />
      </svg>
      <span className="label">{on ? 'on' : 'off'}</span>
    </button>
  );
}

export function Gate() {
  const on = useChoice('lpg') === 1;
  const locked = useChoice('lpgLock') === 1;
  return (
    <div className={classes('gate knobs', !on && 'is-off')} role="group" aria-label="Gate">
      <div className="gate-switch">
        <div className="row spread">
          <span className="title" data-tip="gate.switch">
            Gate
          </span>
          <Lock
            label="Gate lock"
            tip="gate.lock"
            worded
            locked={locked}
            onChange={(lock) => setPlain('lpgLock', Number(lock))}
          />
        </div>
        <GateWindow on={on} />
      </div>
      <Knob param="lpgTone" tip="gate.tone" />
      <Knob param="lpgResponse" tip="gate.response" />
      <Knob param="lpgRing" tip="gate.ring" />
    </div>
  );
}
