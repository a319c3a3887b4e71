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

/** The sounds loaded when the latest press on the page began. */
let loadsAtPress: number | undefined;

/** Follows the presses on the page, so that a click can tell which sound it was pressed on. */
export const watchPresses = () => window.addEventListener('pointerdown', () => (loadsAtPress = loads), true);

/**
 * Whether a click ends a press that began on a sound that has been replaced since: such a click acts on none, as it was
 * meant for a sound that is no longer there. A click from the keyboard (no count) acts at once, on the sound it meets.
 */
export const isClickAcrossLoad = ({ detail }: { detail: number }) => detail > 0 && isPressAcrossLoad();

/** Whether the latest press began on a sound that has been replaced since. */
export const isPressAcrossLoad = () => loadsAtPress !== undefined && loadsAtPress !== loads;

/** The sound as it is saved and compared: without whatever a lane is doing to the fader at this moment. */
export const restingSound = (): Sound => soundAt(getSound(), getSound().restingFader);

export const usePosition = (key: ControlKey) => useSound(({ values }) => controlToPosition(key, values[key]));
export const usePlain = (key: ControlKey) => useSound(({ values }) => plainOf(values, key));
export const useChoice = (key: ControlKey) => useSound(({ values }) => choiceOf(values, key));
export const useFader = () => usePosition('crossfader');
