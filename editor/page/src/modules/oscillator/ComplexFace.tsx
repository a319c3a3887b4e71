import { KnobRow } from '../../controls/Depth';
import { ParamSegments } from '../../controls/parameter';
import { SHAPE_MODES } from '../../params';
import { useChoice, useFeed, useLane, useRatioGuides } from '../../state';
import { pitchColour, tinted } from '../../theme/colours';
import { guideAt, isOff } from '../motion/steps';
import { FM_MARKS, RatioLock, useKnobOrNoise, useRatioMarks } from './parts';

/** The third knob, by wave. */
const WAVE_KNOBS = [
  { param: 'feedback', name: 'Feedback', tip: 'osc.feedback' },
  { param: 'shape', name: 'Shape', tip: 'osc.shape' },
  { param: 'shape', name: 'Color', tip: 'osc.color' },
] as const;

/** The degree that Motion 1 is playing while it sets the ratio outright. */
function PlayingDegree() {
  const lane = useLane(0);
  const guides = useRatioGuides();
  const value = useFeed(({ laneSteps }) =>
    lane.enabled && lane.mode === 'absolute' ? lane.steps[laneSteps[0]] : undefined,
  );
  const guide = value === undefined || isOff(value) ? undefined : guideAt(value, lane, guides);
  return (
    guide && (
      <span className="playing-degree value" style={tinted(pitchColour(guide.ratio))}>
        {guide.label}
      </span>
    )
  );
}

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
