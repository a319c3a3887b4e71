import { range } from '../util/numbers';

export const SLOT_COUNT = 16;
export const MAX_STEPS = 8;

export const VOICE_MODES = ['Poly', 'Mono', 'Legato'] as const;
export const FILTER_MODES = ['LP', 'HP', 'BP', 'NT'] as const;
export const LFO_MODES = ['Free', 'Sync', 'Retrig'] as const;
export const MOD_SOURCES = ['LFO1', 'LFO2', 'ENV1', 'ENV2'] as const;
export const TRIG_MODES = ['gate', 'one-shot', 'loop'] as const;
export const SHAPE_MODES = ['Sine', 'Warp', 'Carrier'] as const;
export const LINE_RUN_MODES = ['off', 'host', 'hold'] as const;
export const PAIR_MODES = ['Off', 'Link'] as const;
export const OSC_TYPES = ['Complex', 'Analog', 'Granular'] as const;
export const FOLD_TYPES = ['Buchla', 'Serge', 'Lockhart', 'Scale'] as const;

// prettier-ignore
export const LFO_PATTERNS = [
  'bloom', 'spiral', 'pulse', 'scatter', 'breathe', 'tavro', 'orbit', 'tide', 'fern', 'corona',
] as const;

// prettier-ignore
export const LFO_LINK_RATIOS = [
  '1:4', '1:3', '1:2', '2:3', '3:4', '4:5', '1:1', '5:4', '4:3', '3:2', '2:1', '3:1', '4:1',
] as const;

// prettier-ignore
export const DIVISIONS = [
  '1/32', '1/32D', '1/32T', '1/16', '1/16D', '1/16T', '1/8', '1/8D', '1/8T', '1/4', '1/4D', '1/4T',
  '1/2', '1/2D', '1/2T', '1 bar', '2 bar', '4 bar', '8 bar',
] as const;

// prettier-ignore
export const EXPR_TARGETS = [
  'none', 'gate', 'cutoff A', 'cutoff B', 'fold', 'ratio', 'FM', 'fold bias', 'feedback', 'shape', 'fold character',
  'noise',
] as const;

export const stepSource = (lane: number, step: number) => `motion ${lane + 1} step ${step + 1}` as const;
export const slotAmountTarget = (slot: number) => `slot ${slot + 1} amount` as const;

// prettier-ignore
export const SLOT_SOURCES = [
  'none', 'LFO1', 'LFO2', 'ENV1', 'ENV2', 'velocity', 'pressure', 'slide', 'motion 1', 'motion 2', 'modulator', 'ENV3',
  'key', 'random',
  ...range(2).flatMap((lane) => range(MAX_STEPS).map((step) => stepSource(lane, step))),
] as const;

// prettier-ignore
export const SLOT_TARGETS = [
  'none', 'cutoff A', 'cutoff B', 'fold', 'ratio', 'FM', 'fold bias', 'feedback', 'shape', 'fold character', 'noise',
  'pitch rest', 'pitch depth', 'ENV1 decay', 'ENV2 decay', 'ENV3 decay', 'resonance A', 'resonance B',
  'analog osc 2 wave', 'analog osc 2 ratio', 'analog osc 2 level', 'analog ring', 'analog cross FM', 'analog detune',
  ...range(SLOT_COUNT).map(slotAmountTarget),
  'LPG tone', 'LPG response', 'LPG ring', 'ratio steps', 'ENV1 attack', 'ENV2 attack', 'ENV3 attack',
  'ENV1 sustain', 'ENV2 sustain', 'ENV3 sustain', 'ENV1 release', 'ENV2 release', 'ENV3 release',
  'level', 'drive A', 'drive B', 'sat A', 'sat B',
] as const;

export const SLOT_SIDES = ['both', 'A', 'B'] as const;

export type SlotSource = (typeof SLOT_SOURCES)[number];
export type SlotTarget = (typeof SLOT_TARGETS)[number];
export type SlotSide = (typeof SLOT_SIDES)[number];
export type OscType = (typeof OSC_TYPES)[number];
export type ShapeMode = (typeof SHAPE_MODES)[number];
