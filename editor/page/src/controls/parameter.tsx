// Controls that are bound to one of the sound's values.
import { asPosition, type ControlKey, isParamKey, knobParams, paramByWire, valueText } from '../params';
import { dragRatio, nudgeRatio, resetValue, setPlain, setPosition, useChoice, usePosition } from '../state';
import { wrap } from '../util/numbers';
import { type Segment, Segments } from './Segments';
import { type Slider, wheelStep } from './slider';
import { CycleWord } from './Stepper';
import type { WordProps } from './Word';

const nameOf = (key: ControlKey) => (isParamKey(key) ? paramByWire[key].name : knobParams[key].label);

export const isBipolarParam = (key: ControlKey) => knobParams[key].min < 0;

/** The Ratio knob answers to the picked degrees. */
const RATIO_GESTURES: Partial<Slider> = {
  onChange: (position) => dragRatio(asPosition(position)),
  onStep: (direction, fine) => nudgeRatio(direction * wheelStep(fine)),
};

/** What a dial, a bar or a value word needs to show and edit a parameter. */
export function useParam(key: ControlKey, tip: string): Slider {
  const value = usePosition(key);
  return {
    label: nameOf(key),
    tip,
    value,
    text: valueText(knobParams[key], value),
    onChange: (position) => setPosition(key, asPosition(position)),
    onReset: () => resetValue(key),
    ...(key === 'ratio' && RATIO_GESTURES),
  };
}

/** The same for a parameter that moves in whole steps of `step` plain units. */
export function useSteppedParam(key: ControlKey, tip: string, step = 1): Slider {
  const slider = useParam(key, tip);
  const { min, max } = knobParams[key];
  const stepsAt = (position: number) => Math.round((min + position * (max - min)) / step);
  return {
    ...slider,
    onChange: (position) => setPlain(key, stepsAt(position) * step),
    onStep: (direction) => setPlain(key, (stepsAt(slider.value) + direction) * step),
  };
}

interface ParamSegmentsProps {
  param: ControlKey;
  options: readonly (string | Segment)[];
  tip?: string;
  look?: 'keys' | 'tabs';
  className?: string;
}

export function ParamSegments({ param, ...rest }: ParamSegmentsProps) {
  return (
    <Segments label={nameOf(param)} chosen={useChoice(param)} onChoose={(index) => setPlain(param, index)} {...rest} />
  );
}

/** A word that shows a list parameter and steps through its choices. */
export function ParamWord({ param, words, ...rest }: WordProps & { param: ControlKey; words: readonly string[] }) {
  const choice = useChoice(param);
  return (
    <CycleWord
      aria-label={`${nameOf(param)}: ${words[choice]}`}
      onStep={(direction) => setPlain(param, wrap(choice + direction, words.length))}
      {...rest}
    >
      {words[choice]}
    </CycleWord>
  );
}

/** How an LFO or a lane is shared among the voices. */
export const VOICE_WORDS = ['ALL', 'NOTE', 'EACH'];
