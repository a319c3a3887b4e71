// The ten knobs that carry their own modulation control. Older sounds store that modulation per section, as a start
// and an end; today it lives in the slots.
import { type ControlKey, type SectionKey, type SectionStem, type SlotTarget, MOD_SOURCES } from '../params';
import { definedMembers, keysOf, numberOr, objectOf, recordOf } from '../util/json';

export interface Section {
  readonly stem: SectionStem;
  readonly sourceKey: ControlKey;
  readonly target: SlotTarget;
}

/** In the order in which they are folded into slots. */
export const SECTIONS = {
  ratio: { stem: 'modRatio', sourceKey: 'modSourceRatio', target: 'ratio' },
  fold: { stem: 'modFold', sourceKey: 'modSourceFold', target: 'fold' },
  foldBias: { stem: 'modFoldBias', sourceKey: 'modSourceFoldBias', target: 'fold bias' },
  feedback: { stem: 'modFeedback', sourceKey: 'modSourceFeedback', target: 'feedback' },
  shape: { stem: 'modShape', sourceKey: 'modSourceShape', target: 'shape' },
  noise: { stem: 'modNoise', sourceKey: 'modSourceNoise', target: 'noise' },
  fmIndex: { stem: 'modFm', sourceKey: 'modSourceFM', target: 'FM' },
  foldChar: { stem: 'modFoldChar', sourceKey: 'modSourceFoldChar', target: 'fold character' },
  cutoffA: { stem: 'modCutoffA', sourceKey: 'modSourceCutA', target: 'cutoff A' },
  cutoffB: { stem: 'modCutoffB', sourceKey: 'modSourceCutB', target: 'cutoff B' },
} as const satisfies Record<string, Section>;

export type SectionName = keyof typeof SECTIONS;
export type SectionSource = (typeof MOD_SOURCES)[number];
export type SectionLevels = Readonly<Partial<Record<SectionName, number>>>;

export interface SectionRanges {
  readonly starts: SectionLevels;
  readonly depths: SectionLevels;
}

export const SECTION_NAMES = keysOf(SECTIONS);
export const ZERO_LEVELS: SectionLevels = recordOf(SECTION_NAMES, () => 0);

export const isSectionSource = (source: string): source is SectionSource => MOD_SOURCES.some((name) => name === source);

export const readSectionLevels = (stored: unknown): SectionLevels =>
  definedMembers(recordOf(SECTION_NAMES, (name) => numberOr(objectOf(stored)[name], undefined)));

/** The section parameters cannot be negative, so a range that is gets lifted and carries the lift as its shift. */
export function liftedRange(start: number, end: number) {
  const shift = Math.max(0, -Math.min(start, end));
  return { start: Math.min(1, start + shift), end: Math.min(1, end + shift), shift };
}

/** The start, end and shift parameters of the sections whose range is known. */
export function sectionParameters({ starts, depths }: SectionRanges): Partial<Record<SectionKey, number>> {
  const parameters: Partial<Record<SectionKey, number>> = {};
  for (const name of SECTION_NAMES) {
    const { stem } = SECTIONS[name];
    const { start, end, shift } = liftedRange(starts[name] ?? 0, depths[name] ?? 0);
    if (name in starts) parameters[`${stem}Start`] = start;
    if (name in depths) parameters[`${stem}End`] = end;
    if (name in starts || name in depths) parameters[`${stem}Shift`] = shift;
  }
  return parameters;
}

/** An LFO swings both ways around its offset; an envelope rises from it. */
const swingsBothWays = (source: SectionSource) => source.startsWith('LFO');

export const rangeToSlot = (source: SectionSource, start: number, end: number) =>
  swingsBothWays(source)
    ? { amount: (end - start) / 2, offset: (start + end) / 2 }
    : { amount: end - start, offset: start };

export const slotToRange = (source: SectionSource, amount: number, offset: number) => ({
  start: swingsBothWays(source) ? offset - amount : offset,
  end: offset + amount,
});
