import { useState } from 'react';
import { Readout } from '../../controls/Bar';
import { classes } from '../../controls/classes';
import { Icon } from '../../controls/Icon';
import { Module } from '../../controls/Module';
import { ParamWord, useSteppedParam, VOICE_WORDS } from '../../controls/parameter';
import { Segments } from '../../controls/Segments';
import { CycleWord, Stepper } from '../../controls/Stepper';
import { keyedOrClicked } from '../../controls/pointer';
import { Word } from '../../controls/Word';
import { LFO_PATTERNS } from '../../params';
import { DEFAULT_LFO, type Lfo, PAIR, type PairIndex } from '../../sound/lfo';
import { getSound, setLfo, setLfoPattern, soundLoads, useChoice, useLfoShape, useSound } from '../../state';
import { tinted } from '../../theme/colours';
import { wrap } from '../../util/numbers';
import { type Clock, CLOCK_FIELDS, clockOf, CLOCKS, rateText } from './clock';
import { lfoColour, LfoWave } from './LfoWave';
import './lfos.css';

const TIMES = ['delay', 'attack'] as const;
const LONGEST_TIME_MS = 2000;

interface BandProps {
  index: PairIndex;
  lfo: Lfo;
}

function fieldSlider({ index, lfo }: BandProps, field: 'rate' | 'phase' | 'slew' | 'delay' | 'attack') {
  return {
    name: field,
    label: `LFO ${index + 1} ${field}`,
    tip: `lfo.${field}`,
    value: lfo[field],
    onChange: (value: number) => setLfo(index, { [field]: value }),
    onReset: () => setLfo(index, { [field]: DEFAULT_LFO[field] }),
  };
}

/** The clock that the latest click on a rate stepped away from, for the double click that it may begin. */
let steppedFrom: { index: PairIndex; fields: Pick<Lfo, 'mode' | 'dot'>; stepped: Clock; loads: number } | undefined;

/**
 * A double click on a rate is a click, which steps the clock, and a second click, which sets the rate and puts the
 * clock back, so that the two leave the clock as it was. A sound loaded between them keeps its own clock.
 */
function clickRate(index: PairIndex, clicks: number) {
  const { mode, dot } = getSound().lfos[index];
  const clock = clockOf({ mode, dot });
  if (clicks === 1) {
    const stepped = CLOCKS[wrap(CLOCKS.indexOf(clock) + 1, CLOCKS.length)]!;
    steppedFrom = { index, fields: { mode, dot }, stepped, loads: soundLoads() };
    return setLfo(index, CLOCK_FIELDS[stepped]);
  }
  const from = steppedFrom;
  steppedFrom = undefined;
  if (clicks !== 2) return;
  const back = from?.index === index && from.stepped === clock && from.loads === soundLoads();
  setLfo(index, { ...(back ? from.fields : {}), rate: DEFAULT_LFO.rate });
}

function Rate(band: BandProps) {
  const { index, lfo } = band;
  const clock = clockOf(lfo);
  const stepClock = () => setLfo(index, CLOCK_FIELDS[CLOCKS[wrap(CLOCKS.indexOf(clock) + 1, CLOCKS.length)]!]);
  const word = (
    <Word
      className="knob-door"
      tip="lfo.clock"
      aria-label={`LFO ${index + 1} clock: ${clock}`}
      onClick={(event) => keyedOrClicked(event, event.currentTarget, stepClock)}
    >
      {clock}
    </Word>
  );
  return (
    <Readout
      {...fieldSlider(band, 'rate')}
      name={word}
      tip={clock === 'Sync' || clock === 'Dotted' ? 'lfo.division' : 'lfo.rate'}
      text={rateText(lfo.rate, clock)}
      onClick={(clicks) => clickRate(index, clicks)}
      onReset={undefined}
    />
  );
}

function LinkRatio() {
  return <Readout name="Link" {...useSteppedParam('lfoLinkRatio', 'lfo.link')} />;
}

function Pattern({ index, lfo }: BandProps) {
  const shape = useLfoShape(index);
  const name = shape?.drawn ? shape.name || 'drawn' : LFO_PATTERNS[lfo.pattern];
  const step = (direction: number) => setLfoPattern(index, wrap(lfo.pattern + direction, LFO_PATTERNS.length), shape);
  return (
    <Stepper
      label={`LFO ${index + 1} pattern`}
      tip="lfo.shape"
      backTip="lfo.shape.prev"
      forwardTip="lfo.shape.next"
      onStep={step}
    >
      <CycleWord className="lfo-pattern value" tip="lfo.shape" onStep={step}>
        <span className="ellipsis">{name}</span>
      </CycleWord>
    </Stepper>
  );
}

function Band({ index, time }: { index: PairIndex; time: (typeof TIMES)[number] }) {
  const lfo = useSound(({ lfos }) => lfos[index]);
  const follows = useChoice('lfoPairMode') === 1 && index === 1;
  const band = { index, lfo };
  const milliseconds = Math.round(lfo[time] * LONGEST_TIME_MS);
  return (
    <div className={classes('lfo-band', !lfo.enabled && 'is-off')} style={tinted(lfoColour(index))}>
      <div className="lfo-head">
        <div className="row spread">
          <Word
            look="chip"
            className="power-word"
            tip="lfo.enable"
            on={lfo.enabled}
            onClick={(event) =>
              keyedOrClicked(event, event.currentTarget, () => setLfo(index, { enabled: !lfo.enabled }))
            }
          >
            <Icon name="power" size={7} />
            LFO {index + 1}
          </Word>
          {!follows && (
            <ParamWord param={index === 0 ? 'lfo1Voice' : 'lfo2Voice'} tip="lfo.voice" words={VOICE_WORDS} />
          )}
        </div>
        <Pattern {...band} />
      </div>
      <LfoWave {...band} />
      <div className="lfo-values">
        {follows ? <LinkRatio /> : <Rate {...band} />}
        <Readout {...fieldSlider(band, 'phase')} text={`${Math.round(lfo.phase * 360)}°`} travel={[160, 900]} wraps />
        <Readout {...fieldSlider(band, 'slew')} text={`${Math.round(lfo.slew * 100)}%`} travel={[120, 720]} />
        <Readout
          {...fieldSlider(band, time)}
          text={milliseconds < 1000 ? `${milliseconds} ms` : `${(milliseconds / 1000).toFixed(1)} s`}
          travel={[140, 840]}
        />
      </div>
    </div>
  );
}

export function Lfos() {
  const [time, setTime] = useState(0);
  return (
    <Module
      title="LFOs"
      tint="lfo"
      className="lfos"
      action={
        <Segments look="tabs" label="Time shown" tip="lfo.time" options={TIMES} chosen={time} onChoose={setTime} />
      }
    >
      {PAIR.map((index) => (
        <Band key={index} index={index} time={TIMES[time]!} />
      ))}
    </Module>
  );
}
