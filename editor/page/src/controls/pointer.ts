import {
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
} from 'react';
import { holdAroundStep } from '../bridge';
import { isClickAcrossLoad, soundLoads } from '../state';

declare global {
  interface Window {
    /** The plate's current zoom factor. */
    __virelaScale?: number;
  }
}

export interface Point {
  x: number;
  y: number;
}

export const plateScale = (): number => window.__virelaScale ?? 1;

/** An element's box in the window pixels that pointer events use. WebKit reports boxes without the CSS zoom. */
export function windowBox(element: Element): DOMRect {
  const box = element.getBoundingClientRect();
  const plate = element.closest<HTMLElement>('.plate');
  const scale = plateScale();
  if (!plate) return box;
  const reported = plate.getBoundingClientRect().width / plate.offsetWidth;
  const factor = Math.abs(reported - scale) <= Math.abs(reported - 1) ? 1 : scale;
  return new DOMRect(box.x * factor, box.y * factor, box.width * factor, box.height * factor);
}

/** An element's box in plate pixels, measured from the corner of `origin`. */
export function boxWithin(origin: Element, element: Element): DOMRect {
  const from = windowBox(origin);
  const box = windowBox(element);
  const scale = plateScale();
  return new DOMRect((box.x - from.x) / scale, (box.y - from.y) / scale, box.width / scale, box.height / scale);
}

/** Where the pointer is across an element: 0..1 inside it, from the top left. */
export function fractionIn(element: Element, event: { clientX: number; clientY: number }): Point {
  const box = windowBox(element);
  return { x: (event.clientX - box.x) / box.width, y: (event.clientY - box.y) / box.height };
}

export interface DragMove {
  event: PointerEvent;
  /** Movement since the previous move, in plate pixels. */
  step: Point;
  /** Movement since the press, in plate pixels. */
  total: Point;
}

export interface DragHandlers {
  /** Plate pixels the pointer must travel before the press counts as a drag. */
  threshold?: number;
  move?(move: DragMove): void;
  /**
   * A sound has loaded since the previous move, and the drag goes on from what it shows now: the handler takes its
   * values in place of those it held, as though the press had been where the pointer was at that move. Runs before the
   * next move or the release.
   */
  reload?(at: PointerPlace, event: PointerEvent): void;
  end?(moved: boolean, event: PointerEvent): void;
  /**
   * The latest values of the component that the drag edits. Once it is no longer mounted (a sound that loaded during
   * the drag shows another control, or none, in its place), the drag ends quietly: no more moves and no release.
   */
  owner?: Latest<unknown>;
}

export interface PointerPlace {
  clientX: number;
  clientY: number;
}

/** Follows a press of the primary button until its release. Call it from a pointer-down handler. */
export function beginDrag(press: ReactPointerEvent, { threshold = 0, move, reload, end, owner }: DragHandlers): void {
  if (press.button !== 0) return;
  const { pointerId, clientX, clientY } = press;
  const listening = new AbortController();
  let last: Point = { x: 0, y: 0 };
  let at: PointerPlace = { clientX, clientY };
  let loads = soundLoads();
  let moved = false;
  const catchUp = (event: PointerEvent) => {
    if (loads === soundLoads()) return;
    loads = soundLoads();
    reload?.(at, event);
  };

  const unmounted = () => {
    if (owner?.mounted !== false) return false;
    listening.abort();
    return true;
  };

  const onMove = (event: PointerEvent) => {
    if (event.pointerId !== pointerId || unmounted()) return;
    const total = { x: (event.clientX - clientX) / plateScale(), y: (event.clientY - clientY) / plateScale() };
    const distance = Math.hypot(total.x, total.y);
    if (!moved && (distance === 0 || distance < threshold)) return;
    moved = true;
    catchUp(event);
    move?.({ event, total, step: { x: total.x - last.x, y: total.y - last.y } });
    last = total;
    at = { clientX: event.clientX, clientY: event.clientY };
  };
  const onEnd = (event: PointerEvent) => {
    if (event.pointerId !== pointerId || unmounted()) return;
    listening.abort();
    catchUp(event);
    end?.(moved, event);
  };

  press.currentTarget.setPointerCapture(pointerId);
  const options = { signal: listening.signal, capture: true };
  document.addEventListener('pointermove', onMove, options);
  document.addEventListener('pointerup', onEnd, options);
  document.addEventListener('pointercancel', onEnd, options);
}

/** The latest value of a component, for listeners that outlive a render, and whether the component is still mounted. */
export interface Latest<T> {
  readonly current: T;
  readonly mounted: boolean;
}

/** A ref that always holds the latest value, for listeners that outlive a render. */
export function useLatest<T>(value: T): Latest<T> {
  const ref = useRef({ current: value, mounted: true });
  useLayoutEffect(() => {
    ref.current.current = value;
  });
  useLayoutEffect(() => {
    const latest = ref.current;
    latest.mounted = true;
    return () => {
      latest.mounted = false;
    };
  }, []);
  return ref.current;
}

export type Direction = 1 | -1;

const KEY_DIRECTIONS: Partial<Record<string, Direction>> = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 };

/**
 * A click without a count comes from the keyboard. A run of keyed steps on one control is one undo step, as a run of
 * wheel notches on it is; a pointer's clicks are framed by their own presses, and act only on the sound they were
 * pressed on.
 */
export function keyedOrClicked(event: { detail: number }, control: Element | null, step: () => void): void {
  if (event.detail === 0) holdAroundStep(control, step);
  else if (!isClickAcrossLoad(event)) step();
}

/**
 * Runs an arrow key on the control that has the focus: up and right are 1, and Shift asks for fine steps. A run of
 * keys on the control is one undo step, as a run of wheel notches is. Returns whether the key was an arrow.
 */
export function stepByKey(event: ReactKeyboardEvent, onStep: (direction: Direction, fine: boolean) => void): boolean {
  const direction = KEY_DIRECTIONS[event.key];
  if (!direction) return false;
  holdAroundStep(event.currentTarget, () => onStep(direction, event.shiftKey));
  return true;
}

/** Runs Enter on the control that has the focus as a keyed click: held, it repeats, and the run is one undo step. */
export function clickByEnter(event: ReactKeyboardEvent, onClick: () => void): boolean {
  if (event.key !== 'Enter') return false;
  holdAroundStep(event.currentTarget, onClick);
  return true;
}

/**
 * A ref for an element that the wheel steps: up is 1, and Shift asks for fine steps. A run of notches on the element
 * is one undo step.
 */
export function useWheel(onStep: ((direction: Direction, fine: boolean) => void) | undefined) {
  const latest = useLatest(onStep);
  return useCallback(
    (element: Element | null) => {
      const onWheel = (event: Event) => {
        // With Shift held, browsers report the vertical wheel as horizontal.
        const { deltaX, deltaY, shiftKey } = event as WheelEvent;
        const delta = deltaY || deltaX;
        if (!latest.current || delta === 0) return;
        event.preventDefault();
        event.stopPropagation();
        const step = latest.current;
        holdAroundStep(element, () => step(delta < 0 ? 1 : -1, shiftKey));
      };
      element?.addEventListener('wheel', onWheel, { passive: false });
      return () => element?.removeEventListener('wheel', onWheel);
    },
    [latest],
  );
}

/** While `active`, calls back on every press that lands outside the given elements. */
export function usePressOutside(active: boolean, inside: () => (Element | null)[], onPress: () => void): void {
  const latest = useLatest({ inside, onPress });
  useEffect(() => {
    if (!active) return;
    const listener = ({ target }: PointerEvent) => {
      if (!latest.current.inside().some((element) => element?.contains(target as Node))) latest.current.onPress();
    };
    document.addEventListener('pointerdown', listener, true);
    return () => document.removeEventListener('pointerdown', listener, true);
  }, [active, latest]);
}

/**
 * A mouse-down handler for controls that should not keep the focus after a click: keys go on to the host, and an
 * arrow key meant for the host must not turn the knob that was touched last.
 */
export function declineFocus(event: { preventDefault(): void }): void {
  event.preventDefault();
  if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
}
