import { Bar, percent, spanStyle } from '../../controls/Bar';
import { Module } from '../../controls/Module';
import { useParam } from '../../controls/parameter';
import { BAR_TRAVEL, useSlider } from '../../controls/slider';
import type { ControlKey } from '../../params';
import { PAIR, type PairIndex } from '../../sound/lfo';
import { useFeed, usePlain } from '../../state';
import { clampUnit } from '../../util/numbers';
import './fx.css';

const BARS: { param: ControlKey; name: string; tip: string }[] = [
  { param: 'noise', name: 'Noise', tip: 'fx.noise' },
  { param: 'spread', name: 'Width', tip: 'fx.width' },
  { param: 'revSpace', name: 'Space', tip: 'fx.space' },
  { param: 'revTone', name: 'Damp', tip: 'fx.tone' },
  { param: 'revMix', name: 'Mix', tip: 'fx.mix' },
];

function FxBar({ param, name, tip }: (typeof BARS)[number]) {
  return <Bar name={name} {...useParam(param, tip)} />;
}

/** The meter and the gain handle share one scale, from -60 dB to the highest gain. */
const METER_DB = { floor: -60, span: 66 };
const alongMeter = (level: number) => clampUnit((20 * Math.log10(level) - METER_DB.floor) / METER_DB.span);

function Channel({ side }: { side: PairIndex }) {
  const rms = useFeed((feed) => alongMeter(feed.rms[side]));
  // The average falls more slowly than the peak, whose tick must not sink into the bar.
  const peak = useFeed((feed) => alongMeter(Math.max(feed.peaks[side], feed.rms[side])));
  return (
    <span className="meter-channel">
      <span className="bar-fill" style={spanStyle(0, rms)} />
      {peak > 0 && <i style={{ left: percent(peak) }} />}
    </span>
  );
}

function Out() {
  const gain = useParam('gain', 'output');
  return (
    <div className="out" data-tint="out">
      <h3 className="title" data-tip="module.out">
        Out
      </h3>
      <div className="meter screen" {...useSlider({ ...gain, travel: BAR_TRAVEL, horizontal: true })}>
        {PAIR.map((side) => (
          <Channel key={side} side={side} />
        ))}
        <span className="meter-handle" style={{ left: percent(alongMeter(usePlain('gain'))) }} />
      </div>
      <span className="value" data-tip="output">
        {gain.text}
      </span>
    </div>
  );
}

function LimiterLamp() {
  const limiting = useFeed((feed) => feed.limiting);
  return (
    <span
      className="limiter row label"
      data-tip="limiter"
      role="img"
      aria-label={limiting ? 'Limiter working' : 'Limiter idle'}
    >
      Limit
      <span className="lamp">
        <i style={{ opacity: Number(limiting) }} />
      </span>
    </span>
  );
}

export function Fx() {
  return (
    <Module title="FX" tint="reverb" className="fx" action={<LimiterLamp />}>
      {BARS.map((bar) => (
        <FxBar key={bar.param} {...bar} />
      ))}
      <Out />
    </Module>
  );
}
