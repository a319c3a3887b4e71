import type { ReactNode } from 'react';
import { classes } from './classes';
import { isClickAcrossLoad } from '../state';
import { declineFocus } from './pointer';
import './words.css';

export interface Segment {
  text: ReactNode;
  /** The name for assistive technology, where the text is a drawing. */
  label?: string;
  tip?: string;
}

interface SegmentsProps {
  label: string;
  options: readonly (string | Segment)[];
  /** The index of the chosen option; -1 for none. */
  chosen: number;
  onChoose(index: number): void;
  /** The help key of the options that have none of their own. */
  tip?: string;
  /** "tabs" choose what is shown; "keys" change the sound. */
  look?: 'keys' | 'tabs';
  className?: string;
}

/** A row of options of which one is chosen. */
export function Segments({ label, options, chosen, onChoose, tip, look = 'keys', className }: SegmentsProps) {
  return (
    <div className={classes('segments', `segments-${look}`, className)} role="radiogroup" aria-label={label}>
      {options.map((entry, index) => {
        const option = typeof entry === 'string' ? { text: entry } : entry;
        return (
          <button
            key={index}
            type="button"
            role="radio"
            aria-checked={index === chosen}
            aria-label={option.label}
            data-tip={option.tip ?? tip}
            onMouseDown={declineFocus}
            onClick={(event) => isClickAcrossLoad(event) || onChoose(index)}
          >
            {option.text}
          </button>
        );
      })}
    </div>
  );
}
