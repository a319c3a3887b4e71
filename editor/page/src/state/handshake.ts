// The start-up: the page announces itself, waits for the plug-in's state and holds the plate until that has settled.
import { create } from 'zustand';
import { hasPluginBridge, postToPlugin } from '../bridge';

const RETRY_MS = 1000;
const LAST_TICK = 4;
const SETTLE_MS = 250;

interface HandshakeState {
  readonly pluginStateReceived: boolean;
  readonly pageSettled: boolean;
  readonly readyRetries: number;
}

const useHandshake = create<HandshakeState>(() => ({
  pluginStateReceived: false,
  pageSettled: false,
  readyRetries: 0,
}));

let retryTimer: ReturnType<typeof setInterval> | undefined;
let unansweredRetries = 0;
let lastUiStateText: unknown;
let waitingFor: 'mts' | 'tuning' | null = null;

export const isStateReceived = () => useHandshake.getState().pluginStateReceived;

/** What the waiting screen shows, if it shows. */
export const useWaiting = () =>
  useHandshake(({ pluginStateReceived, readyRetries }) => {
    if (pluginStateReceived || readyRetries === 0) return null;
    return readyRetries < LAST_TICK ? 'loading' : 'failed';
  });

/**
 * Runs `show` once the handshake has settled, or after `patience` milliseconds, whichever comes first: the plug-in's
 * answer usually comes within moments, and a plate drawn before it would be drawn again, whole, with the sound on it.
 */
export function whenSettled(patience: number, show: () => void): void {
  if (!hasPluginBridge() || useHandshake.getState().pageSettled) return show();
  const shown = () => {
    clearTimeout(timer);
    stopWatching();
    show();
  };
  const timer = setTimeout(shown, patience);
  const stopWatching = useHandshake.subscribe(({ pageSettled }) => pageSettled && shown());
}

/** Whether the plate is still held back. */
export const useHeld = () => useHandshake(({ pageSettled }) => hasPluginBridge() && !pageSettled);

function announce(firstTick: number) {
  if (!hasPluginBridge()) return;
  useHandshake.setState({ readyRetries: firstTick });
  clearInterval(retryTimer);
  retryTimer = setInterval(() => {
    const readyRetries = useHandshake.getState().readyRetries + 1;
    useHandshake.setState({ readyRetries });
    if (readyRetries >= LAST_TICK) return clearInterval(retryTimer);
    unansweredRetries++;
    postToPlugin('__ready', 0);
  }, RETRY_MS);
  postToPlugin('__ready', 0);
}

export const startHandshake = () => announce(0);
export const retryHandshake = () => announce(1);

/** Whether this state only answers a retry whose first answer has arrived meanwhile. */
export function takeRepeatedAnswer(text: unknown): boolean {
  const repeated = unansweredRetries > 0 && isStateReceived() && text === lastUiStateText;
  if (repeated) unansweredRetries--;
  return repeated;
}

function settle() {
  waitingFor = null;
  useHandshake.setState({ pageSettled: true });
}

export function noteStateReceived(text: unknown): void {
  clearInterval(retryTimer);
  lastUiStateText = text;
  waitingFor = 'mts';
  useHandshake.setState({ pluginStateReceived: true });
  setTimeout(settle, SETTLE_MS);
}

/** With a tuning master connected its tuning is still to come. */
export function noteMtsStatus(connected: boolean): void {
  if (waitingFor !== 'mts') return;
  if (connected) waitingFor = 'tuning';
  else settle();
}

export function noteTuningReceived(): void {
  if (waitingFor === 'tuning') settle();
}
