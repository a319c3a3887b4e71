import type { CSSProperties, ReactNode } from 'react';
import { clampUnit } from '../util/numbers';
import { classes } from './classes';
import { type Slider, useSlider } from './slider';
import './dial.css';

const SWEEP_DEGREES = 270;

/** Radii in the dial's own units, whose box runs from -20 to 20. */
export const RING = { value: 15.4, modulation: 18.9 } as const;

export const dialAngle = (position: number) => (clampUnit(position) - 0.5) * SWEEP_DEGREES;

function dialPoint(position: number, radius: number): string {
  const angle = (dialAngle(position) * Math.PI) / 180;
  return `${(radius * Math.sin(angle)).toFixed(2)} ${(-radius * Math.cos(angle)).toFixed(2)}`;
}

/** The arc between two knob positions, given in either order. */
export function arcPath(from: number, to: number, radius: number): string {
  const [low, high] = [Math.min(from, to), Math.max(from, to)];
  const long = dialAngle(high) - dialAngle(low) > 180;
  return `M${dialPoint(low, radius)}A${radius} ${radius} 0 ${Number(long)} 1 ${dialPoint(high, radius)}`;
}

const DIAL_SIZES = { large: 34, medium: 27, small: 15 } as const;

export interface DialProps extends Slider {
  size?: keyof typeof DIAL_SIZES;
  /** Draws the value from the centre. */
  bipolar?: boolean;
  /** Ticks around the dial. */
  marks?: readonly { position: number; colour?: string }[];
  style?: CSSProperties;
  /** Further drawing in the dial's units. */
  children?: ReactNode;
}

export function Dial({ size = 'medium', bipolar, marks, style, children, ...slider }: DialProps) {
  const { value } = slider;
  const side = DIAL_SIZES[size];
  return (
    <div
      className={classes('dial', `dial-${size}`)}
      style={{ width: side, height: side, ...style }}
      {...useSlider(slider)}
    >
      <svg viewBox="-20 -20 40 40" aria-hidden>
        <path className="dial-track" d={arcPath(0, 1, RING.value)} />
        <path className="dial-value" d={arcPath(bipolar ? 0.5 : 0, value, RING.value)} />
        {marks?.map(({ position, colour }, index) => (
          <path
            key={index}
            className="dial-mark"
            d="M0-17.8v-2.2"
            style={{ stroke: colour }}
            transform={`rotate(${dialAngle(position)})`}
          />
        ))}
        <path className="dial-pointer" d="M0-4v-5.6" transform={`rotate(${dialAngle(value)})`} />
        {children}
      </svg>
    </div>
  );
}
