import { DepthDial } from '../../controls/Depth';
import { Icon } from '../../controls/Icon';
import { Knob } from '../../controls/Knob';
import { CableDots, useKnobCables } from '../../controls/KnobModulation';
import { Segments } from '../../controls/Segments';
import { ratioReadout } from '../../sound/scale';
import { setPlain, usePlain, usePosition, useRatioGuides, useSound, useTuning } from '../../state';
import { PlayingDegree, RatioLock, useKnobOrNoise, useRatioMarks } from './parts';

/** The wave runs through these four, evenly spaced over its range. */
const WAVES = (['triangle', 'saw', 'square', 'pulse'] as const).map((wave) => ({
  text: <Icon name={wave} size={10} />,
  label: wave,
  tip: `osc.wave.${wave === 'triangle' ? 'tri' : wave}`,
}));

function Waves({ param, name }: { param: 'shape' | 'anOsc2Wave'; name: string }) {
  const last = WAVES.length - 1;
  const chosen = Math.round(usePlain(param) * last);
  return (
    <>
      <span className="label">
        {name}
        <CableDots cables={useKnobCables(param)} />
      </span>
      <Segments label={name} options={WAVES} chosen={chosen} onChoose={(index) => setPlain(param, index / last)} />
    </>
  );
}

function SecondRatio() {
  const guides = useRatioGuides();
  const period = useTuning(({ scale }) => scale.period);
  const locked = useSound((sound) => sound.ratioLocked);
  return (
    <Knob param="anOsc2Ratio" tip="osc.ratio2" text={ratioReadout(usePlain('anOsc2Ratio'), guides, period, locked)} />
  );
}

function Unison() {
  return (
    <Knob param="fmIndex" tip="osc.unison" name="Unison" text={`${Math.round(usePosition('fmIndex') * 100)}%`}>
      <DepthDial param="fmIndex" />
    </Knob>
  );
}

export function AnalogFace() {
  const sub = useKnobOrNoise({ param: 'feedback', name: 'Sub', tip: 'osc.sub' });
  return (
    <>
      <div className="analog-waves">
        <Waves param="shape" name="Wave 1" />
        <Waves param="anOsc2Wave" name="Wave 2" />
      </div>
      <div className="knobs osc-modulated">
        <Knob
          param="ratio"
          tip="osc.sync"
          name="Sync"
          marks={useRatioMarks()}
          words={
            <>
              <RatioLock tip="osc.sync.lock" />
              <PlayingDegree />
            </>
          }
        >
          <DepthDial param="ratio" />
        </Knob>
        <Unison />
        <Knob {...sub}>
          <DepthDial param={sub.param} />
        </Knob>
      </div>
      <div className="knobs">
        <Knob param="anDetune" tip="osc.detune" />
        <SecondRatio />
        <Knob param="anOsc2Level" tip="osc.level2" />
        <Knob param="anRing" tip="osc.ring" />
        <Knob param="anCrossFm" tip="osc.cross" />
      </div>
    </>
  );
}
