import { KnobRow } from '../../controls/Depth';
import { ParamSegments } from '../../controls/parameter';
import { SHAPE_MODES } from '../../params';
import { useChoice } from '../../state';
import { FM_MARKS, PlayingDegree, RatioLock, useKnobOrNoise, useRatioMarks } from './parts';

/** The third knob, by wave. */
const WAVE_KNOBS = [
  { param: 'feedback', name: 'Feedback', tip: 'osc.feedback' },
  { param: 'shape', name: 'Shape', tip: 'osc.shape' },
  { param: 'shape', name: 'Color', tip: 'osc.color' },
] as const;

export function ComplexFace() {
  const third = useKnobOrNoise(WAVE_KNOBS[useChoice('shapeMode')] ?? WAVE_KNOBS[0]);
  const ratioWords = (
    <>
      <RatioLock tip="osc.ratio.lock" worded />
      <PlayingDegree />
    </>
  );
  return (
    <>
      <div className="wave-row">
        <span className="label" data-tip="osc.wave">
          Wave
        </span>
        <ParamSegments param="shapeMode" tip="osc.wave" options={SHAPE_MODES} />
      </div>
      <KnobRow param="ratio" tip="osc.ratio" size="large" marks={useRatioMarks()} words={ratioWords} />
      <KnobRow param="fmIndex" tip="osc.fm" size="large" marks={FM_MARKS} />
      <KnobRow size="large" {...third} />
    </>
  );
}
