import { Readout, ValueWord } from '../../controls/Bar';
import { CableDots, useKnobCables } from '../../controls/KnobModulation';
import { ParamWord, useParam, useSteppedParam } from '../../controls/parameter';
import type { Slider } from '../../controls/slider';
import { type ControlKey, envelopeKey, type EnvelopeNumber, TRIG_MODES } from '../../params';
import { rateText } from '../lfos/clock';
import { isCurved, type Stage, STAGES } from './geometry';

const SHORT_NAMES: Record<Stage, string> = {
  Delay: 'Dly',
  Attack: 'Att',
  Hold: 'Hold',
  Decay: 'Dec',
  Sustain: 'Sus',
  Release: 'Rel',
};

/** The engine keeps delay and hold in seconds even in sync, so only the curved stages turn into divisions. */
function StageReadout({
  envelope,
  stage,
  synced,
  pointed,
}: {
  envelope: EnvelopeNumber;
  stage: Stage;
  synced: boolean;
  pointed: boolean;
}) {
  const key = envelopeKey(envelope, stage);
  const time = useParam(key, `env.${stage.toLowerCase()}`);
  const division = useSteppedParam(isCurved(stage) ? envelopeKey(envelope, `Div${stage}`) : key, 'env.division');
  return (
    <Readout name={SHORT_NAMES[stage]} highlighted={pointed} {...(synced && isCurved(stage) ? division : time)}>
      <CableDots cables={useKnobCables(key)} />
    </Readout>
  );
}

/** A degree takes about six pixels. */
const DEPTH_TRAVEL = [1500, 6000] as const;

function PitchDepth() {
  const key: ControlKey = 'pitchDegPeak';
  return (
    <Readout name="Depth" bipolar travel={DEPTH_TRAVEL} {...useSteppedParam(key, 'env.pitch.depth')}>
      <CableDots cables={useKnobCables(key)} />
    </Readout>
  );
}

function Option({ name, ...slider }: Slider & { name: string }) {
  return (
    <span className="row" data-tip={slider.tip}>
      <span className="label">{name}</span>
      <ValueWord {...slider} />
    </span>
  );
}

export function EnvelopeStrip({
  envelope,
  synced,
  pointed,
}: {
  envelope: EnvelopeNumber;
  synced: boolean;
  pointed: Stage | null;
}) {
  const repeat = useParam(envelopeKey(envelope, 'Repeat'), 'env.repeat');
  return (
    <>
      <div className="envelope-stages">
        {STAGES.map((stage) => (
          <StageReadout
            key={stage}
            {...{ envelope, stage, synced }}
            pointed={stage === pointed || (stage === 'Decay' && pointed === 'Sustain')}
          />
        ))}
        {envelope === 3 && <PitchDepth />}
      </div>
      <div className="envelope-options row spread">
        <ParamWord
          look="chip"
          className="envelope-sync"
          param={envelopeKey(envelope, 'Sync')}
          tip="env.time"
          words={['free', 'sync']}
          on={synced}
        />
        <ParamWord
          look="chip"
          className="envelope-trigger"
          param={envelopeKey(envelope, 'TrigMode')}
          tip="env.trigger"
          words={TRIG_MODES}
        />
        <Option name="Key" {...useParam(envelopeKey(envelope, 'KeyTrack'), 'env.key')} />
        <Option
          name="Rpt"
          {...repeat}
          text={repeat.value > 0 ? rateText(repeat.value, synced ? 'Sync' : 'Free') : 'off'}
        />
      </div>
    </>
  );
}
