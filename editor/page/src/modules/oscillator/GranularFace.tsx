import { DepthDial } from '../../controls/Depth';
import { Knob, type KnobProps } from '../../controls/Knob';
import { Word } from '../../controls/Word';
import { chooseSample, useAttachments, usePosition } from '../../state';
import { useKnobOrNoise } from './parts';

const TIP = 'module.oscillator';
const GRAIN_KNOBS = ['grScan', 'grSpan', 'grDensity', 'grReverse', 'grWindow', 'grJitter'] as const;

function SampleLabel() {
  const { path, status } = useAttachments((attachments) => attachments.sample);
  const file = path.split(/[\\/]/).at(-1);
  return (
    <Word className="sample-label value" tip={TIP} warning={status === 'missing'} onClick={chooseSample}>
      <span className="ellipsis">
        {{ none: 'Choose a sample…', loaded: file, missing: `Missing: ${file}` }[status]}
      </span>
    </Word>
  );
}

export function GranularFace() {
  const grainMs = 10 * 50 ** usePosition('fmIndex');
  const modulated: KnobProps[] = [
    useKnobOrNoise({ param: 'shape', name: 'Position', tip: TIP }, 'Spray'),
    { param: 'fmIndex', name: 'Size', tip: TIP, text: `${Math.round(grainMs)} ms` },
    { param: 'ratio', name: 'Pitch', tip: TIP },
    { param: 'feedback', name: 'Shimmer', tip: 'osc.shimmer' },
  ];
  return (
    <>
      <SampleLabel />
      <div className="knobs osc-modulated">
        {modulated.map((knob, index) => (
          <Knob key={index} {...knob}>
            <DepthDial param={knob.param} />
          </Knob>
        ))}
      </div>
      <div className="knobs grain-knobs">
        {GRAIN_KNOBS.map((param) => (
          <Knob key={param} param={param} tip={TIP} />
        ))}
      </div>
    </>
  );
}
