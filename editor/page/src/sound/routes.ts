// The rules of the modulation cables: what may drive what, what a cable covers and what it is called.
import {
  asPosition,
  choiceOf,
  type ControlKey,
  envelopeKey,
  knobParams,
  knobToPlain,
  MOD_SOURCES,
  OSC_TYPES,
  type OscType,
  plainToKnob,
  type Position,
  SHAPE_MODES,
  type ShapeMode,
  type SlotSource,
  type SlotTarget,
  type Values,
} from '../params';
import { clamp } from '../util/numbers';
import { nearSide } from './morph';
import { isSectionSource, type SectionName, SECTIONS, type SectionSource, slotToRange } from './sections';
import { isBipolar, isCable, readSlots, type Route, type Slot, type SlotSettings } from './slots';

/** Depths and offsets closer to zero than this count as none. */
export const NO_DEPTH = 0.005;

export interface Oscillator {
  /** Undefined where the type is not known. */
  readonly oscType?: OscType;
  readonly shapeMode?: ShapeMode;
}

export interface RouteContext extends Oscillator {
  readonly expression: boolean;
  readonly slots?: readonly Route[];
  /** The route is only being offered, so a depth input counts even without knowing its slot. */
  readonly offer?: boolean;
}

export const oscillatorOf = (values: Values): Oscillator => ({
  oscType: OSC_TYPES[choiceOf(values, 'oscType')],
  shapeMode: SHAPE_MODES[choiceOf(values, 'shapeMode')],
});

export const routeContext = (values: Values) => ({
  ...oscillatorOf(values),
  expression: choiceOf(values, 'expression') === 1,
  slots: readSlots(values),
});

/** The slot whose depth a target drives, if it is such a target. */
export function drivenSlot(target: SlotTarget): number | undefined {
  const match = /^slot (\d+) amount$/.exec(target);
  return match ? Number(match[1]) - 1 : undefined;
}

/** The lane and step of a step source, both from 0. */
export function stepOfSource(source: SlotSource) {
  const match = /^motion (\d) step (\d)$/.exec(source);
  return match ? { lane: match[1] === '1' ? (0 as const) : (1 as const), step: Number(match[2]) - 1 } : undefined;
}

const isExpression = (source: SlotSource) => source === 'pressure' || source === 'slide';

/** The envelopes run before these sources exist in a block, so they cannot be shaped by them. */
const loopsIntoEnvelope = (source: SlotSource, target: SlotTarget) =>
  target.startsWith('ENV') && (source.startsWith('ENV') || isExpression(source));

function depthAllowed(source: SlotSource, slot: number, context: RouteContext): boolean {
  if (!context.slots) return context.offer === true;
  const driven = context.slots[slot];
  return (
    driven !== undefined &&
    isCable(driven) &&
    drivenSlot(driven.target) === undefined &&
    driven.target !== 'ratio steps' &&
    routeAllowed(driven.source, driven.target, context) &&
    !loopsIntoEnvelope(source, driven.target)
  );
}

export function routeAllowed(source: SlotSource, target: SlotTarget, context: RouteContext): boolean {
  const { oscType, shapeMode } = context;
  if (source === 'modulator') return target.startsWith('fold') && (oscType ?? 'Complex') === 'Complex';
  if (target === 'ratio steps') return source === 'motion 1';
  if (target.startsWith('analog') && (oscType ?? 'Analog') !== 'Analog') return false;
  if (target === 'shape' && oscType === 'Complex' && shapeMode === 'Sine') return false;
  const slot = drivenSlot(target);
  if (slot !== undefined && !depthAllowed(source, slot, context)) return false;
  return !loopsIntoEnvelope(source, target) && (context.expression || !isExpression(source));
}

/** These sources can be switched off, which only the engine's feed tells. */
export const needsFeed = (source: SlotSource) => source.startsWith('LFO') || source.startsWith('motion');

export const countsAt = (slot: SlotSettings, fader: number) => slot.side === 'both' || slot.side === nearSide(fader);

export function cableSpan({ source, amount, offset }: SlotSettings): [low: number, high: number] {
  if (isBipolar(source)) return [offset - Math.abs(amount), offset + Math.abs(amount)];
  return [Math.min(offset, offset + amount), Math.max(offset, offset + amount)];
}

export function rangeText(amount: number, bipolar: boolean): string {
  const percent = Math.round(amount * 100);
  if (percent === 0) return '0';
  return (percent > 0 ? (bipolar ? '±' : '+') : bipolar ? '∓' : '−') + Math.abs(percent);
}

/** The cable that a section's depth control shows. */
export const sectionSlot = <T extends Slot>(name: SectionName, slots: readonly T[], fader: number) =>
  slots.find((slot) => slot.target === SECTIONS[name].target && isSectionSource(slot.source) && countsAt(slot, fader));

export interface SectionView {
  readonly start: number;
  readonly end: number;
  readonly source: SectionSource;
  /** The section's slot, if it has one. */
  readonly slot: number | undefined;
}

export function sectionView(
  name: SectionName,
  values: Values,
  slots: readonly Slot[] = readSlots(values),
): SectionView {
  const cable = sectionSlot(name, slots, values.crossfader);
  if (!cable) return { start: 0, end: 0, source: MOD_SOURCES[values[SECTIONS[name].sourceKey]]!, slot: undefined };
  const source = cable.source as SectionSource;
  return { ...slotToRange(source, cable.amount, cable.offset), source, slot: cable.slot };
}

/** The space in which modulation is added to a knob, with the way into it and out of it. */
export function modulationSpace(key: ControlKey) {
  const row = knobParams[key];
  if (key === 'ratio') {
    const logRow = { ...row, curve: null };
    return {
      min: 0,
      max: 1,
      enter: (position: Position): number => plainToKnob(logRow, knobToPlain(row, position)),
      leave: (place: number) => asPosition(plainToKnob(row, knobToPlain(logRow, asPosition(place)))),
    };
  }
  const span = row.modSpan;
  if (span === undefined) return { min: 0, max: 1, enter: (position: Position): number => position, leave: asPosition };
  return {
    min: row.min / span,
    max: row.max / span,
    enter: (position: Position) => knobToPlain(row, position) / span,
    leave: (place: number) => plainToKnob(row, clamp(place * span, row.min, row.max)),
  };
}

/** Where a modulation value moves a knob. */
export function modulatedPosition(key: ControlKey, position: Position, modulation: number): Position {
  const { enter, leave } = modulationSpace(key);
  return leave(enter(position) + modulation);
}

/** The slot target whose cables a knob shows. */
export const KNOB_TARGETS: Partial<Record<ControlKey, SlotTarget>> = {
  cutoffA: 'cutoff A',
  cutoffB: 'cutoff B',
  fold: 'fold',
  ratio: 'ratio',
  fmIndex: 'FM',
  foldBias: 'fold bias',
  feedback: 'feedback',
  shape: 'shape',
  foldChar: 'fold character',
  noiseMix: 'noise',
  pitchDegPeak: 'pitch depth',
  lpgTone: 'LPG tone',
  lpgResponse: 'LPG response',
  lpgRing: 'LPG ring',
  resonanceA: 'resonance A',
  resonanceB: 'resonance B',
  driveA: 'drive A',
  driveB: 'drive B',
  filterSat: 'sat A',
  filterSatB: 'sat B',
  anOsc2Wave: 'analog osc 2 wave',
  anOsc2Ratio: 'analog osc 2 ratio',
  anOsc2Level: 'analog osc 2 level',
  anRing: 'analog ring',
  anCrossFm: 'analog cross FM',
  anDetune: 'analog detune',
  ...Object.fromEntries(
    ([1, 2, 3] as const).flatMap((envelope) =>
      (['Attack', 'Decay', 'Sustain', 'Release'] as const).map((stage) => [
        envelopeKey(envelope, stage),
        `ENV${envelope} ${stage.toLowerCase()}`,
      ]),
    ),
  ),
};

const SHORT_NAMES: Partial<Record<SlotSource | SlotTarget, string>> = {
  'fold bias': 'BIAS',
  'fold character': 'FOLD TYPE',
  velocity: 'VEL',
  pressure: 'PRESS',
  modulator: 'MOD',
  'resonance A': 'RES A',
  'resonance B': 'RES B',
  'analog osc 2 wave': 'WAVE 2',
  'analog osc 2 ratio': 'RATIO 2',
  'analog osc 2 level': 'LEVEL 2',
  'analog ring': 'RING',
  'analog cross FM': 'CROSS',
  'analog detune': 'DETUNE',
  level: 'AMP',
};

/** The other oscillators give the shared knobs other jobs. */
const NAMES_BY_OSCILLATOR: Record<OscType, Partial<Record<SlotTarget, string>>> = {
  Complex: {},
  Analog: { ratio: 'SYNC', FM: 'UNISON', feedback: 'SUB', shape: 'WAVE 1' },
  Granular: { ratio: 'PITCH', FM: 'SIZE', feedback: 'SHIMMER', shape: 'POSITION', noise: 'SPRAY' },
};

const capitals = (name: string) => name.toUpperCase().replace(/([A-Z])(\d)/g, '$1 $2');

export function sourceName(source: SlotSource): string {
  const step = stepOfSource(source);
  return step ? `M${step.lane + 1} STEP ${step.step + 1}` : (SHORT_NAMES[source] ?? capitals(source));
}

export function targetName(target: SlotTarget, { oscType = 'Complex', shapeMode }: Oscillator): string {
  if (drivenSlot(target) !== undefined) return 'DEPTH';
  if (target === 'shape' && oscType === 'Complex' && shapeMode === 'Carrier') return 'COLOR';
  return NAMES_BY_OSCILLATOR[oscType][target] ?? SHORT_NAMES[target] ?? capitals(target);
}
