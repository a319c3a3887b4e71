import type { ComponentProps } from 'react';
import { classes } from './classes';
import { Icon, type IconName } from './Icon';
import { isClickAcrossLoad } from '../state';
import { declineFocus, keyedOrClicked } from './pointer';
import './words.css';

export interface WordProps extends ComponentProps<'button'> {
  /** The help key. */
  tip?: string;
  /** Makes the word a switch, lit while true. */
  on?: boolean;
  /** "plain" is bare text, "chip" a small key, "solid" the one action that matters on a sheet. */
  look?: 'plain' | 'chip' | 'solid';
  /** Waiting for a second click that cannot be taken back, or reporting trouble. */
  warning?: boolean;
  /**
   * Counts a click whose press began before another sound loaded. A word that edits the sound takes no such click,
   * which was meant for the sound before; words that step through the history or the presets take every click.
   */
  acrossLoads?: boolean;
}

/** A word that acts on a click. */
export function Word({ tip, on, look = 'plain', warning, acrossLoads, className, onClick, ...rest }: WordProps) {
  return (
    <button
      type="button"
      className={classes('word', `word-${look}`, on && 'is-on', warning && 'is-warning', className)}
      data-tip={tip}
      aria-pressed={on}
      onMouseDown={declineFocus}
      onClick={(event) => (acrossLoads || !isClickAcrossLoad(event)) && onClick?.(event)}
      {...rest}
    />
  );
}

interface IconWordProps extends WordProps {
  icon: IconName;
  label: string;
  size?: number;
}

export function IconWord({ icon, label, size, className, ...rest }: IconWordProps) {
  return (
    <Word className={classes('word-icon', className)} aria-label={label} {...rest}>
      <Icon name={icon} size={size} />
    </Word>
  );
}

interface LockProps {
  label: string;
  tip: string;
  locked: boolean;
  onChange(locked: boolean): void;
  /** Shows the word beside the padlock. */
  worded?: boolean;
}

export function Lock({ label, tip, locked, onChange, worded }: LockProps) {
  return (
    <Word
      className={worded ? '' : 'word-icon'}
      aria-label={label}
      tip={tip}
      on={locked}
      onClick={(event) => keyedOrClicked(event, event.currentTarget, () => onChange(!locked))}
    >
      <Icon name={locked ? 'locked' : 'unlocked'} />
      {worded && 'Lock'}
    </Word>
  );
}
