// Frames edits for the plug-in: everything between the start and the end of a hold is one undo step.
import { postToPlugin } from './channel';

let pointerDown = false;
let holding = false;
let flushHook = () => {};

/** Sets what must reach the plug-in before a hold begins or ends. */
export function setFlushHook(hook: () => void): void {
  flushHook = hook;
}

function setHold(held: boolean) {
  flushHook();
  holding = held;
  postToPlugin('__hold', Number(held));
}

export const isGestureRunning = () => pointerDown;

/** Makes one undo step of an edit that no pointer gesture frames. */
export function holdAroundEdit<T>(edit: () => T): T {
  if (holding) return edit();
  setHold(true);
  try {
    return edit();
  } finally {
    setHold(false);
  }
}

export function watchGestures(): void {
  const begin = () => {
    pointerDown = true;
    setHold(true);
  };
  const end = () => {
    if (!pointerDown) return;
    pointerDown = false;
    setHold(false);
  };
  window.addEventListener('pointerdown', begin, true);
  window.addEventListener('pointerup', end, true);
  window.addEventListener('pointercancel', end, true);
  window.addEventListener('blur', end);
}
