// The page's description of a whole sound.
import type { Values } from '../params';
import type { LfoShapeSet, Groove, LinePattern, TuningData } from './attachments';
import type { Lane } from './lane';
import type { Lfo, LfoFields, Pair } from './lfo';
import type { SectionLevels, SectionRanges } from './sections';

export type SideLetter = 'A' | 'B';
export const SIDE_LETTERS: Pair<SideLetter> = ['A', 'B'];

/** The part of a motion lane that a morph side carries. Flags are 1 or 0. */
export interface SideLane {
  readonly freeRate?: number;
  readonly syncDiv?: number;
  readonly runMode?: number;
  readonly stepCount?: number;
  readonly target?: number;
  readonly delayDiv?: number;
  readonly delayMul?: number;
  readonly absDegrees?: number;
  readonly steps?: readonly number[];
  readonly ties?: readonly number[];
}

export interface SideMembers {
  readonly _lfo1?: Partial<LfoFields>;
  readonly _lfo2?: Partial<LfoFields>;
  readonly _ratioSeq?: SideLane;
  readonly _seqLane1?: SideLane;
  readonly _modStarts?: SectionLevels;
  readonly _modDepths?: SectionLevels;
}

export const LFO_MEMBERS = ['_lfo1', '_lfo2'] as const;
export const LANE_MEMBERS = ['_ratioSeq', '_seqLane1'] as const;

/** A morph side, in the form in which presets and the stored view state hold it. */
export type Side = Values & SideMembers;
export type PartialSide = Partial<Values> & SideMembers;
export type Sides = Readonly<Record<SideLetter, Side | null>>;
export type HeldSides = Readonly<Record<SideLetter, Side>>;

export const NO_SIDES: Sides = { A: null, B: null };
export const bothHeld = (sides: Sides): sides is HeldSides => sides.A !== null && sides.B !== null;

export const mapSides = <T>(make: (letter: SideLetter) => T): Record<SideLetter, T> => ({ A: make('A'), B: make('B') });

export type GlideMode = 'step' | 'smooth';
export type FilterKnob = 'drive' | 'sat';
export type EnvFeel = 1 | 2;

/** What the faceplate edits. The morph fader is the value `crossfader`. */
export interface Sound {
  readonly values: Values;
  readonly lfos: Pair<Lfo>;
  readonly lanes: Pair<Lane>;
  readonly sides: Sides;
  readonly ratioLocked: boolean;
  /** The picked scale degrees: one to eight distinct numbers. */
  readonly picks: readonly number[];
  readonly glideMode: GlideMode;
  /** What the second knob of filters A and B shows. */
  readonly filterKnobs: Pair<FilterKnob>;
  readonly envFeel: EnvFeel;
}

/** A sound with everything that a preset carries beside it. */
export interface PageState extends Sound, SectionRanges {
  /** Whether the motion lanes' routes are in the slots already. */
  readonly motionCables: boolean;
  readonly line: LinePattern | null;
  readonly groove: Groove | null;
  /** Null clears the drawn shapes; undefined leaves them as they are. */
  readonly lfoShapes: LfoShapeSet | null | undefined;
  readonly samplePath: string | null;
  readonly tuning: TuningData | null;
}

export const readEnvFeel = (stored: unknown): EnvFeel => (typeof stored === 'number' && stored >= 2 ? 2 : 1);
