import type generated from '../generated/parameters.json';

/** The key of one of the plug-in's parameters. */
export type ParamKey = keyof typeof generated.ids;

export type LfoKey = `lfo${1 | 2}${'Rate' | 'Pattern' | 'Slew' | 'PhaseOff' | 'Delay' | 'Mode' | 'Attack' | 'Dot'}`;

export type SectionStem =
  `mod${'Ratio' | 'Fold' | 'FoldBias' | 'Feedback' | 'Shape' | 'Noise' | 'Fm' | 'FoldChar' | 'CutoffA' | 'CutoffB'}`;

/** The per-section modulation of older sounds, which the page only ever folds into slots. */
export type SectionKey = `${SectionStem}${'Start' | 'End' | 'Shift'}`;

/** Switches that the page keeps beside the parameters and sends as commands. */
export type FilterLockKey = 'filterLockA' | 'filterLockB';

/** The key of a value that the page keeps. The LFOs have records of their own. */
export type ControlKey = Exclude<ParamKey, LfoKey | SectionKey> | FilterLockKey;

export type SlotField = 'Source' | 'Target' | 'Amount' | 'Way' | 'Side' | 'Offset';

/** Slots count from 0 in the code and from 1 in their keys. */
export const slotKey = (slot: number, field: SlotField) => `mod${slot + 1}${field}` as ControlKey;

export const isFilterLock = (key: string): key is FilterLockKey => key === 'filterLockA' || key === 'filterLockB';

export type EnvelopeNumber = 1 | 2 | 3;

// prettier-ignore
export type EnvelopeField =
  | 'Delay' | 'Attack' | 'Hold' | 'Decay' | 'Sustain' | 'Release' | 'CurveA' | 'CurveD' | 'CurveR' | 'KeyTrack'
  | 'TrigMode' | 'Sync' | 'Repeat' | `Div${'Delay' | 'Attack' | 'Hold' | 'Decay' | 'Release'}`;

/** The first envelope's four main stages carry no prefix. */
export function envelopeKey(envelope: EnvelopeNumber, field: EnvelopeField): ControlKey {
  const bare = envelope === 1 && ['Attack', 'Decay', 'Sustain', 'Release'].includes(field);
  return (bare ? field.toLowerCase() : `env${envelope}${field}`) as ControlKey;
}
