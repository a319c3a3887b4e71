// The view state that the plug-in stores with a project and hands back when the editor opens.
import { storedLane } from './lane';
import { pickPairs } from './scale';
import type { Sound } from './sound';

export const PLATE_SIDES = ['front', 'back'] as const;
export const CABLE_VIEWS = ['all', 'one', 'none'] as const;

export type ThemeName = 'nightshade' | 'kinari';
export type PlateSide = (typeof PLATE_SIDES)[number];
export type CableView = (typeof CABLE_VIEWS)[number];

const THEME_NAMES = new Map<unknown, ThemeName>([
  ['nightshade', 'nightshade'],
  ['dark', 'nightshade'],
  ['midnight', 'nightshade'],
  ['kinari', 'kinari'],
  ['light', 'kinari'],
  ['botanical', 'kinari'],
]);

/** The theme a stored name stands for, older names included. */
export const readTheme = (stored: unknown) => THEME_NAMES.get(stored);

/** What the stored state holds beside the sound. */
export interface ViewContext {
  readonly presetName: string;
  readonly presetLocation: string | null;
  readonly presetModified: boolean;
  readonly theme: ThemeName;
  readonly plateSide: PlateSide;
  readonly cableView: CableView;
  readonly localTuningFile: string | null;
}

export const uiStateOf = (sound: Sound, view: ViewContext) => ({
  ratioLocked: sound.ratioLocked,
  selectedDegrees: pickPairs(sound.picks),
  presetName: view.presetName,
  presetLocation: view.presetLocation,
  presetModified: view.presetModified,
  theme: view.theme,
  ratioSeq: storedLane(0, sound.lanes[0]),
  seqLane1: storedLane(1, sound.lanes[1]),
  snapshotA: sound.sides.A,
  snapshotB: sound.sides.B,
  crossfaderPos: sound.values.crossfader,
  glideMode: sound.glideMode,
  filterLockA: sound.values.filterLockA > 0.5,
  filterLockB: sound.values.filterLockB > 0.5,
  filterKnobA: sound.filterKnobs[0],
  filterKnobB: sound.filterKnobs[1],
  lfo1: sound.lfos[0],
  lfo2: sound.lfos[1],
  localTuningFile: view.localTuningFile,
  envFeel: sound.envFeel,
  plateSide: view.plateSide,
  cableView: view.cableView,
});
