import type { ComponentProps } from 'react';
import { tinted } from '../theme/colours';
import { classes } from './classes';
import './jack.css';

interface JackProps extends ComponentProps<'button'> {
  kind: 'in' | 'out';
  label: string;
  tip: string;
  /** An output wears its source's colour; an input takes the module's tint. */
  colour?: string;
  /** A cable in the hand could be dropped here. */
  lit?: boolean;
}

/** A socket. Its size is `--jack-size`. */
export function Jack({ kind, label, tip, colour, lit, className, ...rest }: JackProps) {
  return (
    <button
      type="button"
      className={classes('jack', `jack-${kind}`, lit && 'is-lit', className)}
      style={colour ? tinted(colour) : undefined}
      aria-label={label}
      data-tip={tip}
      {...rest}
    />
  );
}
