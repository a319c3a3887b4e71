import type { ReactNode } from 'react';
import { holdAroundStep } from '../bridge';
import { isPressAcrossLoad } from '../state';
import { classes } from './classes';
import { beginDrag, keyedOrClicked, useLatest, useWheel, type Direction } from './pointer';
import { IconWord, Word, type WordProps } from './Word';

const DRAG_STEP_PX = 12;

interface CycleWordProps extends WordProps {
  onStep(direction: Direction): void;
}

/** A word that steps through its values: forward on a click, either way by dragging or with the wheel. */
export function CycleWord({ onStep, className, ...rest }: CycleWordProps) {
  const latest = useLatest(onStep);
  return (
    <Word
      ref={useWheel(onStep)}
      className={classes('word-cycle', className)}
      onPointerDown={(press) => {
        let travelled = 0;
        beginDrag(press, {
          threshold: 3,
          move({ step }) {
            travelled += step.x - step.y;
            if (Math.abs(travelled) < DRAG_STEP_PX) return;
            latest.current(travelled > 0 ? 1 : -1);
            travelled = 0;
          },
          // A press that a new sound met before it was let go was meant for the sound before.
          end: (moved, { type, pointerId }) =>
            !moved && type === 'pointerup' && !isPressAcrossLoad(pointerId) && latest.current(1),
        });
      }}
      // Pointer clicks are handled above; a click without a count comes from the keyboard.
      onClick={(event) => event.detail === 0 && holdAroundStep(event.currentTarget, () => onStep(1))}
      {...rest}
    />
  );
}

interface StepperProps {
  label: string;
  children: ReactNode;
  onStep(direction: Direction): void;
  /** The wheel's own step, where it differs from the arrows'. */
  onWheel?(direction: Direction, fine: boolean): void;
  tip: string;
  backTip?: string;
  forwardTip?: string;
  disabled?: boolean;
  className?: string;
}

/** A value between two arrows. */
export function Stepper(props: StepperProps) {
  const { label, children, onStep, onWheel = onStep, tip, backTip = tip, forwardTip = tip, disabled } = props;
  return (
    <div
      ref={useWheel(disabled ? undefined : onWheel)}
      className={classes('stepper', props.className)}
      role="group"
      aria-label={label}
      data-tip={tip}
    >
      <IconWord
        icon="left"
        size={7}
        label={`${label} back`}
        tip={backTip}
        disabled={disabled}
        onClick={(event) => keyedOrClicked(event, event.currentTarget.parentElement, () => onStep(-1))}
      />
      <span className="stepper-value value">{children}</span>
      <IconWord
        icon="right"
        size={7}
        label={`${label} forward`}
        tip={forwardTip}
        disabled={disabled}
        onClick={(event) => keyedOrClicked(event, event.currentTarget.parentElement, () => onStep(1))}
      />
    </div>
  );
}
