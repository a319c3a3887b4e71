// What the three faces share.
import { useState } from 'react';
import type { KnobProps } from '../../controls/Knob';
import { Lock, Word } from '../../controls/Word';
import { knobParams, plainToKnob } from '../../params';
import { setRatioLocked, useFeed, useLane, useRatioGuides, useSound } from '../../state';
import { pitchColour, tinted } from '../../theme/colours';
import { guideAt, isOff } from '../motion/steps';

export function RatioLock({ tip, worded }: { tip: string; worded?: boolean }) {
  return (
    <Lock
      label="Ratio lock"
      tip={tip}
      worded={worded}
      locked={useSound((sound) => sound.ratioLocked)}
      onChange={setRatioLocked}
    />
  );
}

/** The degree that Motion 1 is playing while it sets the ratio outright. */
export function PlayingDegree() {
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

export const useRatioMarks = () =>
  useRatioGuides().map(({ position, ratio }) => ({ position, colour: pitchColour(ratio) }));

export const FM_MARKS = [0, 0.04, 0.08, 0.13, 0.2].map((amount) => ({
  position: plainToKnob(knobParams.fmIndex, amount),
}));

type NamedKnob = Pick<KnobProps, 'param' | 'tip'> & { name: string };

/** A knob that shares its place with the noise: a click on its name swaps the two. */
export function useKnobOrNoise(knob: NamedKnob, noiseName = 'Noise'): KnobProps {
  const [showsNoise, setShowsNoise] = useState(false);
  const { param, tip, name }: NamedKnob = showsNoise ? { param: 'noiseMix', tip: 'osc.noise', name: noiseName } : knob;
  const door = (
    <Word className="knob-door" tip={tip} onClick={() => setShowsNoise(!showsNoise)}>
      {name}
    </Word>
  );
  return { param, tip, name: door };
}
