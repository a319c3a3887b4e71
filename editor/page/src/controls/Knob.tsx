import type { ReactNode } from 'react';
import { type ControlKey, knobParams } from '../params';
import { sectionSlot } from '../sound/routes';
import { useSound } from '../state';
import { Dial, type DialProps } from './Dial';
import { CableDots, KnobModulation, sectionOfKnob, useKnobCables } from './KnobModulation';
import { isBipolarParam, useParam } from './parameter';
import './knob.css';

export interface KnobProps extends Pick<DialProps, 'size' | 'marks'> {
  param: ControlKey;
  tip: string;
  /** In place of the parameter's own label. */
  name?: ReactNode;
  /** In place of the parameter's own value text. */
  text?: string;
  /** "below" stacks the name and the value under the dial; "beside" sets them in a line at its right. */
  layout?: 'below' | 'beside';
  /** Further words on the line of a knob laid out "beside". */
  words?: ReactNode;
  /** The knob's modulation control. */
  children?: ReactNode;
}

/** A parameter's dial with its name, its value and the marks of the cables that move it. */
export function Knob({
  param,
  tip,
  name = knobParams[param].label,
  text,
  layout = 'below',
  words,
  children,
  ...dial
}: KnobProps) {
  const slider = useParam(param, tip);
  const shownText = text ?? slider.text;
  const cables = useKnobCables(param);
  const section = sectionOfKnob(param);
  // The knob's own cable has its bar or dial, and needs no dot.
  const own = useSound(({ values }) => section && sectionSlot(section, cables, values.crossfader));

  return (
    <div className={`knob knob-${layout}`} data-tip={tip}>
      <div className="knob-dial">
        <Dial {...slider} {...dial} text={shownText} bipolar={isBipolarParam(param)}>
          <KnobModulation param={param} value={slider.value} cables={cables} />
        </Dial>
        <CableDots cables={cables.filter((cable) => cable !== own)} />
      </div>
      <div className="knob-text">
        <span className="label">{name}</span>
        <span className="value">{shownText}</span>
        {words}
      </div>
      {children}
    </div>
  );
}
