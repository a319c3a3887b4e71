import type { CSSProperties, ReactNode } from 'react';
import { classes } from './classes';
import { BAR_TRAVEL, type Slider, useSlider } from './slider';
import './bar.css';

export const percent = (fraction: number) => `${(fraction * 100).toFixed(2)}%`;

/** Places an element between two fractions of its parent's width, given in either order. */
export const spanStyle = (from: number, to: number): CSSProperties => ({
  left: percent(Math.min(from, to)),
  width: percent(Math.abs(to - from)),
});

/** A named horizontal bar with its value at the right. */
export function Bar({ name, ...slider }: Slider & { name: string }) {
  return (
    <div className="bar" {...useSlider({ travel: BAR_TRAVEL, horizontal: true, ...slider })}>
      <span className="label">{name}</span>
      <span className="bar-track">
        <span className="bar-fill" style={spanStyle(0, slider.value)} />
        <span className="bar-thumb" style={{ left: percent(slider.value) }} />
      </span>
      <span className="value">{slider.text}</span>
    </div>
  );
}

export interface ReadoutProps extends Slider {
  /** The word above the value. */
  name: ReactNode;
  bipolar?: boolean;
  highlighted?: boolean;
  children?: ReactNode;
}

/** A value that is dragged up and down like a knob, where a knob has no room. */
export function Readout({ name, bipolar, highlighted, children, ...slider }: ReadoutProps) {
  return (
    <div className={classes('readout', highlighted && 'is-highlighted')}>
      <span className="label" data-tip={slider.tip}>
        {name}
      </span>
      <span className="readout-value value" {...useSlider(slider)}>
        {slider.text}
        <span className="readout-track">
          <span className="bar-fill" style={spanStyle(bipolar ? 0.5 : 0, slider.value)} />
        </span>
      </span>
      {children}
    </div>
  );
}

/** A value inside a line of words, dragged up and down. */
export function ValueWord({ className, ...slider }: Slider & { className?: string }) {
  return (
    <span className={classes('value-word value', className)} {...useSlider(slider)}>
      {slider.text}
    </span>
  );
}
