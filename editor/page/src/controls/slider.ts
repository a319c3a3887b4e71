import { type KeyboardEvent, type MouseEvent, type PointerEvent, useRef } from 'react';
import { holdAroundStep } from '../bridge';
import { soundLoads } from '../state';
import { clampUnit } from '../util/numbers';
import { beginDrag, declineFocus, type Direction, stepByKey, useLatest, useWheel } from './pointer';

/** Plate pixels of pointer movement for the whole range: plain, and with Shift. */
export type Travel = readonly [coarse: number, fine: number];

const KNOB_TRAVEL: Travel = [300, 1800];
export const BAR_TRAVEL: Travel = [350, 2000];

export const wheelStep = (fine: boolean) => (fine ? 1 / 600 : 1 / 100);

export interface Slider {
  label: string;
  tip: string;
  /** 0..1. */
  value: number;
  text: string;
  onChange(value: number): void;
  onReset?(): void;
  /**
   * A press that never became a drag, as the browser counts clicks in a row (2 for the second click of a double
   * click), or Enter, which counts as one click.
   */
  onClick?(clicks: number): void;
  /** Replaces the usual hundredth of the range for the wheel and the arrow keys. */
  onStep?(direction: Direction, fine: boolean): void;
  travel?: Travel;
  horizontal?: boolean;
  /** The ends of the range meet, as those of a phase do. */
  wraps?: boolean;
}

/** The gestures, role and values that every continuous control shares, as properties for its element. */
export function useSlider(slider: Slider) {
  const { label, tip, value, text, onChange, onReset, onClick, travel = KNOB_TRAVEL, horizontal, wraps } = slider;
  const latest = useLatest(slider);
  // Whether the latest press became a drag, which the browser still reports as a click.
  const dragged = useRef(false);
  // The browser counts every click in a row, drags among them; the user's count starts again after a drag.
  const draggedClicks = useRef(0);
  // The sounds loaded when the latest press began: a click acts on the sound that it was pressed on, or on none.
  const loadsAtPress = useRef<number>(undefined);
  const limit = (next: number) => (wraps ? next - Math.floor(next) : clampUnit(next));
  const step = slider.onStep ?? ((direction, fine) => onChange(limit(value + direction * wheelStep(fine))));

  return {
    ref: useWheel(step),
    role: 'slider',
    tabIndex: 0,
    'data-tip': tip,
    'aria-label': label,
    'aria-orientation': horizontal ? ('horizontal' as const) : ('vertical' as const),
    'aria-valuemin': 0,
    'aria-valuemax': 1,
    'aria-valuenow': value,
    'aria-valuetext': text,
    onMouseDown: declineFocus,
    onDoubleClick: onReset,
    onPointerDown(press: PointerEvent) {
      // The drag keeps its own value, so that a control that snaps can still be pulled away from its stop.
      let position = value;
      dragged.current = true;
      loadsAtPress.current = soundLoads();
      beginDrag(press, {
        owner: latest,
        threshold: onClick ? 2 : 0,
        // A sound that loads during the drag moves the control, and the drag goes on from where it now stands.
        reload: () => (position = latest.current.value),
        move({ step: { x, y }, event }) {
          position = limit(position + (horizontal ? x : -y) / travel[event.shiftKey ? 1 : 0]);
          latest.current.onChange(position);
        },
        end: (moved, { type }) => (dragged.current = moved || type !== 'pointerup'),
      });
    },
    // The click acts at once, after the press's own hold has ended, so that it is an undo step of its own.
    onClick({ detail }: MouseEvent) {
      if (detail <= 1) draggedClicks.current = 0;
      const reloaded = loadsAtPress.current !== undefined && loadsAtPress.current !== soundLoads();
      if (dragged.current || reloaded) draggedClicks.current = detail;
      else latest.current.onClick?.(Math.max(1, detail - draggedClicks.current));
    },
    onKeyDown(event: KeyboardEvent) {
      // Held, Enter clicks again and again, and the run is one undo step, as a run of arrow keys is.
      if (!stepByKey(event, step) && event.key === 'Enter' && onClick)
        holdAroundStep(event.currentTarget, () => onClick(1));
    },
  };
}
