// The sound as the faceplate shows it. While both morph sides are held, that is their blend at the fader.
import { create } from 'zustand';
import { asPosition, choiceOf, type ControlKey, controlToPosition, plainOf, type Position } from '../params';
import { INIT_STATE } from '../preset/init';
import { soundAt } from '../sound/morph';
import { playableSound } from '../sound/patchDocument';
import type { SideCopies } from '../sound/snapshot';
import type { Side, SideLetter, Sound } from '../sound/sound';

export interface SoundState extends Sound {
  /** Where the user or the host left the fader. It differs from `values.crossfader` while a lane drives the morph. */
  readonly restingFader: Position;
  /** The sides as the plug-in last sent them. */
  readonly copies: SideCopies;
  readonly captures: Partial<Record<SideLetter, { readonly side: Side; readonly fader: number }>>;
}

export const useSound = create<SoundState>(() => ({
  ...playableSound(INIT_STATE),
  restingFader: asPosition(0),
  copies: { A: null, B: null },
  captures: {},
}));

export const getSound = useSound.getState;

let loads = 0;
/** Counts the sounds that replace the one shown: presets, steps through the history, the host's projects. */
export const noteSoundLoaded = () => void loads++;
export const soundLoads = () => loads;

/** The sounds loaded when each pointer's latest press on the page began, by pointer; the latest press comes last. */
const loadsAtPress = new Map<number, number>();
/** A mouse, a pen and a few fingers: older presses than these have long been let go. */
const PRESSES_KEPT = 8;

/** Follows the presses on the page, so that a click can tell which sound it was pressed on. */
export const watchPresses = () =>
  window.addEventListener(
    'pointerdown',
    ({ pointerId }) => {
      loadsAtPress.delete(pointerId);
      loadsAtPress.set(pointerId, loads);
      if (loadsAtPress.size > PRESSES_KEPT) loadsAtPress.delete(loadsAtPress.keys().next().value!);
    },
    true,
  );

/** A click as the page hears it: its count, and the browser's event, which names the pointer where it is one's. */
interface Click {
  readonly detail: number;
  readonly nativeEvent?: Event;
}

/**
 * Whether a click ends a press that began on a sound that has been replaced since: such a click acts on none, as it was
 * meant for a sound that is no longer there. A click from the keyboard (no count) acts at once, on the sound it meets.
 */
export const isClickAcrossLoad = ({ detail, nativeEvent }: Click) =>
  detail > 0 && isPressAcrossLoad((nativeEvent as Partial<PointerEvent> | undefined)?.pointerId);

/**
 * Whether the press of a pointer began on a sound that has been replaced since. Another pointer's press since then, a
 * second finger's say, does not speak for it; a click that names no pointer is taken for the latest press.
 */
export function isPressAcrossLoad(pointerId?: number): boolean {
  const at = loadsAtPress.get(pointerId ?? -1) ?? [...loadsAtPress.values()].at(-1);
  return at !== undefined && at !== loads;
}

/** The sound as it is saved and compared: without whatever a lane is doing to the fader at this moment. */
export const restingSound = (): Sound => soundAt(getSound(), getSound().restingFader);

export const usePosition = (key: ControlKey) => useSound(({ values }) => controlToPosition(key, values[key]));
export const usePlain = (key: ControlKey) => useSound(({ values }) => plainOf(values, key));
export const useChoice = (key: ControlKey) => useSound(({ values }) => choiceOf(values, key));
export const useFader = () => usePosition('crossfader');
