// Frames edits for the plug-in: everything between the start and the end of a hold is one undo step.
import { postToPlugin } from './channel';

/** Wheel notches and key repeats on one control this close together are one undo step, like the plug-in's own. */
export const STEP_RUN_MS = 200;

let pointerDown = false;
/** The pointers pressed on the page: a gesture lasts from the first of them down to the last one up. */
const pressed = new Set<number>();
/** True while an edit runs inside a hold that has been opened for it. */
let framed = false;
/** The control whose steps the open hold frames, and the timer that ends the run. */
let run: { control: unknown; timer: ReturnType<typeof setTimeout> } | undefined;
/** The control whose step is running, before its first edit has opened the run's hold. */
let stepping: unknown;
let flushHook = () => {};
/** How many holds have begun, so that a request can tell whether the hold open now began after it. */
let holdsBegun = 0;
/** The key held down, other than a modifier, and where: a run of steps there lasts until it is let go. */
let keyHeld: { key: string; target: EventTarget | null } | undefined;

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'Meta']);

/** Sets what must reach the plug-in before a hold begins or ends. */
export function setFlushHook(hook: () => void): void {
  flushHook = hook;
}

function setHold(held: boolean) {
  flushHook();
  if (held) holdsBegun++;
  postToPlugin('__hold', Number(held));
}

/** A mark that moves on each time a hold begins. */
export const holdMark = () => holdsBegun;

export const isGestureRunning = () => pointerDown;

/** Whether a pointer gesture or a run of steps holds an undo step open, in which the page's own edits come first. */
export const isEditHeld = () => pointerDown || run !== undefined;

/** Ends the undo step of a run of steps, so that what comes next is a step of its own. */
export function endStepRun(): void {
  if (!run) return;
  clearTimeout(run.timer);
  run = undefined;
  setHold(false);
}

/** Ends the run once its steps have paused, unless a key held down on its control still waits to repeat. */
function endStepRunAfterPause(): void {
  const control = run?.control as Partial<Node> | undefined;
  if (keyHeld && control?.contains?.(keyHeld.target as Node))
    run!.timer = setTimeout(endStepRunAfterPause, STEP_RUN_MS);
  else endStepRun();
}

function runFramed<T>(edit: () => T): T {
  framed = true;
  try {
    return edit();
  } finally {
    framed = false;
  }
}

/** Makes one undo step of an edit that no pointer gesture frames. */
export function holdAroundEdit<T>(edit: () => T): T {
  if (pointerDown || framed) return edit();
  if (stepping !== undefined) {
    // The first edit of a step opens the run's hold; the run's timer closes it.
    if (!run) {
      setHold(true);
      run = { control: stepping, timer: setTimeout(endStepRunAfterPause, STEP_RUN_MS) };
    }
    return runFramed(edit);
  }
  endStepRun();
  setHold(true);
  try {
    return runFramed(edit);
  } finally {
    setHold(false);
  }
}

/**
 * Makes one undo step of an edit that nothing around it may join, such as a new sound: a gesture or a run of steps
 * under way ends its step before it and, while the pointer is still down, begins a new one after it.
 */
export function holdApart<T>(edit: () => T): T {
  if (framed) return edit();
  endStepRun();
  if (pointerDown) setHold(false);
  setHold(true);
  try {
    return runFramed(edit);
  } finally {
    setHold(false);
    if (pointerDown) setHold(true);
  }
}

/**
 * Runs a wheel notch or an arrow key on `control`. Its edits are one undo step, together with the steps on the same
 * control that follow within `STEP_RUN_MS` of each other.
 */
export function holdAroundStep(control: unknown, edit: () => void): void {
  if (pointerDown || framed) return edit();
  if (run && run.control !== control) endStepRun();
  stepping = control;
  try {
    edit();
  } finally {
    stepping = undefined;
    if (run) {
      clearTimeout(run.timer);
      run.timer = setTimeout(endStepRunAfterPause, STEP_RUN_MS);
    }
  }
}

/**
 * Makes what the pointer does after a state that the plug-in loaded during a gesture (a project, an undo step) an undo
 * step of its own: the load has closed the step that the gesture held open.
 */
export function holdAfresh(): void {
  endStepRun();
  if (!pointerDown) return;
  setHold(false);
  setHold(true);
}

export function watchGestures(): void {
  const begin = ({ pointerId }: PointerEvent) => {
    pressed.add(pointerId);
    if (pointerDown) return;
    endStepRun();
    pointerDown = true;
    setHold(true);
  };
  const end = () => {
    if (!pointerDown) return;
    pressed.clear();
    pointerDown = false;
    setHold(false);
  };
  const lift = ({ pointerId }: PointerEvent) => {
    pressed.delete(pointerId);
    if (pressed.size === 0) end();
  };
  window.addEventListener('pointerdown', begin, true);
  window.addEventListener('pointerup', lift, true);
  window.addEventListener('pointercancel', lift, true);
  // A held key repeats only after a pause longer than a run's, which must not split its steps in two.
  window.addEventListener('keydown', ({ key, target }) => MODIFIERS.has(key) || (keyHeld = { key, target }), true);
  window.addEventListener('keyup', ({ key }) => key === keyHeld?.key && (keyHeld = undefined), true);
  window.addEventListener('blur', () => {
    keyHeld = undefined;
    end();
    endStepRun();
  });
}
