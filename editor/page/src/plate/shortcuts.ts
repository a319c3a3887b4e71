import { useEffect } from 'react';
import { isGestureRunning, isPatchingKey, isTextEntry } from '../bridge';
import { nextCableView, setPlateSide, turnPlate, useView } from '../state';
import { holdAlt, latchHelp, toggleZoomSnap, useFaceplate } from './faceplate';

const showsBack = () => useView.getState().plateSide === 'back';
const turnUnlessDragging = () => isGestureRunning() || turnPlate();

function actionFor(event: KeyboardEvent): (() => unknown) | undefined {
  const { key, code, ctrlKey, shiftKey, altKey, metaKey } = event;
  if (key === 'Escape' && useFaceplate.getState().helpLatched) return () => latchHelp(false);
  if (event.defaultPrevented || isTextEntry(event.target) || isPatchingKey(event)) return undefined;
  if (key === 'Escape') return showsBack() && !isGestureRunning() ? () => setPlateSide('front') : undefined;
  if (key === 'Tab' && !(ctrlKey || shiftKey || altKey || metaKey)) return turnUnlessDragging;
  if (!ctrlKey || !shiftKey) return undefined;
  return { KeyB: turnUnlessDragging, KeyK: showsBack() ? nextCableView : undefined, KeyS: toggleZoomSnap }[code];
}

function onKeyDown(event: KeyboardEvent) {
  if (event.key === 'Alt') return holdAlt(true);
  const action = actionFor(event);
  if (!action) return;
  event.preventDefault();
  if (!event.repeat) action();
}

export function useShortcuts(): void {
  useEffect(() => {
    const listening = new AbortController();
    const options = { signal: listening.signal };
    window.addEventListener('keydown', onKeyDown, options);
    window.addEventListener('keyup', ({ key }) => key === 'Alt' && holdAlt(false), options);
    window.addEventListener(
      'pointermove',
      ({ altKey }) => altKey !== useFaceplate.getState().altHeld && holdAlt(altKey),
      options,
    );
    window.addEventListener('blur', () => holdAlt(false), options);
    return () => listening.abort();
  }, []);
}
