// The Zazevedi: rolls one module of a sound afresh, or nudges it.
import {
  asPosition,
  choiceOf,
  type ControlKey,
  knobParams,
  LFO_PATTERNS,
  plainToKnob,
  type Position,
  SHAPE_MODES,
  type Values,
  type Writes,
} from '../params';
import { clampUnit } from '../util/numbers';
import { changeLane, STEP_OFF_BELOW } from './lane';
import { type LfoFields, PAIR, withItem } from './lfo';
import { morphWrite, morphWriteLane, morphWriteLfo } from './morph';
import type { Random } from './scale';
import type { Sound } from './sound';

export const ROLL_KEYS = {
  oscillator: ['ratio', 'fmIndex', 'feedback', 'shape'],
  wavefolder: ['fold', 'foldBias', 'foldChar'],
  filters: ['cutoffA', 'cutoffB', 'resonanceA', 'resonanceB', 'driveA', 'driveB', 'lpgTone', 'lpgResponse', 'lpgRing'],
  envelopes: [
    'attack',
    'decay',
    'sustain',
    'release',
    'velTimbre',
    'velFold',
    'env1CurveA',
    'env1CurveD',
    'env1CurveR',
  ],
} as const satisfies Record<string, readonly ControlKey[]>;

export type RollGroup = keyof typeof ROLL_KEYS | 'lfos' | 'motion';

export interface RollOptions {
  readonly nudge: boolean;
  readonly random: Random;
  /** Moves a position of the Ratio knob onto a picked ratio. */
  readonly snap: (position: Position) => Position;
}

const ROLL_DEVIATION = 0.25;
const NUDGE_DEVIATION = 0.06;
const USUAL_CENTRE = 0.4;

const UNIFORM_KEYS: readonly ControlKey[] = ['cutoffA', 'cutoffB', 'ratio', 'attack', 'decay', 'release'];

/** Drawn as plain values, so that a roll never turns the velocity response upside down. */
const POSITIVE_KEYS: readonly ControlKey[] = ['velTimbre', 'velFold'];

// prettier-ignore
const CENTRES: Partial<Record<ControlKey, number>> = {
  fmIndex: 0.15, fold: 0.1, foldBias: 0.5, feedback: 0.6, shape: 0.3, foldChar: 0.35, resonanceA: 0.2, resonanceB: 0.2,
  driveA: 0.15, driveB: 0.15, sustain: 0.5, env1CurveA: 0.5, env1CurveD: 0.5, env1CurveR: 0.5, velTimbre: 0.2,
  velFold: 0.2,
};

function drawAround(centre: number, deviation: number, random: Random): number {
  const normal = Math.sqrt(-2 * Math.log(random() || 0.001)) * Math.cos(2 * Math.PI * random());
  return clampUnit(centre + deviation * normal);
}

/** Locked controls and controls that would not be heard keep their value. */
export function isRollSkipped(key: ControlKey, values: Values, ratioLocked: boolean): boolean {
  const sine = SHAPE_MODES[choiceOf(values, 'shapeMode')] === 'Sine';
  switch (key) {
    case 'ratio':
      return ratioLocked;
    case 'cutoffA':
      return choiceOf(values, 'filterLockA') === 1;
    case 'cutoffB':
      return choiceOf(values, 'filterLockB') === 1;
    case 'shape':
      return sine;
    case 'feedback':
      return !sine;
    default:
      return key.startsWith('lpg') && choiceOf(values, 'lpg') === 0;
  }
}

function rollValue(key: ControlKey, current: number, { nudge, random, snap }: RollOptions): Position {
  if (nudge) return asPosition(drawAround(current, NUDGE_DEVIATION, random));
  if (UNIFORM_KEYS.includes(key)) return key === 'ratio' ? snap(asPosition(random())) : asPosition(random());
  const draw = drawAround(CENTRES[key] ?? USUAL_CENTRE, ROLL_DEVIATION, random);
  return POSITIVE_KEYS.includes(key) ? plainToKnob(knobParams[key], draw) : asPosition(draw);
}

function rollValues(sound: Sound, keys: readonly ControlKey[], options: RollOptions): Sound {
  const { values, sides } = sound;
  const writes: Writes = {};
  for (const key of keys) {
    if (!isRollSkipped(key, values, sound.ratioLocked)) writes[key] = rollValue(key, values[key], options);
  }
  return { ...sound, values: { ...values, ...writes }, sides: morphWrite(sides, writes, values.crossfader, 'roll') };
}

function rollLfos(sound: Sound, { nudge, random }: RollOptions): Sound {
  return PAIR.reduce((rolled: Sound, index) => {
    const lfo = rolled.lfos[index];
    const changes: Partial<LfoFields> = nudge
      ? { rate: drawAround(lfo.rate, NUDGE_DEVIATION, random) }
      : { rate: 0.05 + 0.75 * random(), pattern: Math.floor(random() * LFO_PATTERNS.length), phase: random() };
    const sides = morphWriteLfo(rolled.sides, index, lfo, changes, rolled.values.crossfader, 'roll');
    return { ...rolled, lfos: withItem(rolled.lfos, index, { ...lfo, ...changes }), sides };
  }, sound);
}

function rollLanes(sound: Sound, { nudge, random, snap }: RollOptions): Sound {
  return PAIR.reduce((rolled: Sound, index) => {
    const before = rolled.lanes[index];
    const steps = before.steps.map((step) => {
      if (nudge) return step >= STEP_OFF_BELOW ? drawAround(step, NUDGE_DEVIATION, random) : 0;
      const draw = asPosition(Math.round(random() * 100) / 100);
      return index === 0 ? snap(draw) : draw;
    });
    const lane = changeLane(before, { steps, ties: before.ties.map((tie, i) => tie && steps[i]! >= STEP_OFF_BELOW) });
    const sides = morphWriteLane(rolled.sides, index, before, lane, rolled.values.crossfader);
    return { ...rolled, lanes: withItem(rolled.lanes, index, lane), sides };
  }, sound);
}

export function rollSound(sound: Sound, group: RollGroup, options: RollOptions): Sound {
  if (group === 'lfos') return rollLfos(sound, options);
  if (group === 'motion') return rollLanes(sound, options);
  return rollValues(sound, ROLL_KEYS[group], options);
}
