import { DIVISIONS, MAX_STEPS, type SlotTarget } from '../params';
import { definedMembers, isNumber, type JsonObject, numberOr, objectOf, oneOf } from '../util/json';
import { clamp, clampUnit, range } from '../util/numbers';
import { type Pair, type PairIndex } from './lfo';

export const RunMode = { FreeRate: 0, OnInput: 1, OnKey: 2, Synced: 3 } as const;

/** What the second lane's `target` selects. One further choice, the morph, takes no cable. */
export const LANE_TARGETS: readonly SlotTarget[] = ['FM', 'fold', 'cutoff A', 'cutoff B'];
export const MORPH_TARGET = LANE_TARGETS.length;

/** A step below this level is off. */
export const STEP_OFF_BELOW = 0.001;

export const FREE_RATE_HZ = { min: 0.1, max: 50 } as const;
export const MAX_DELAY_MULTIPLE = 64;

const DEFAULT_TRIGGER_KEYS: Pair<number> = [72, 73];

/** A motion lane. `steps` and `ties` hold exactly `stepCount` entries. */
export interface Lane {
  readonly enabled: boolean;
  readonly steps: readonly number[];
  readonly ties: readonly boolean[];
  readonly stepCount: number;
  readonly runMode: number;
  readonly freeRate: number;
  readonly syncDiv: number;
  /** A MIDI key, or -1 for the lane's usual one. */
  readonly triggerKey: number;
  /** In beats. */
  readonly delayDiv: number;
  readonly delayMul: number;
  readonly snapEnabled: boolean;
  /** Second lane only. */
  readonly target: number;
  /** First lane only, like the two flags below. */
  readonly mode: 'bipolar' | 'absolute';
  readonly rankEncoded: boolean;
  readonly absDegrees: boolean;
}

export const defaultLane = (index: PairIndex): Lane => ({
  enabled: false,
  steps: range(MAX_STEPS).map(() => 0),
  ties: range(MAX_STEPS).map(() => false),
  stepCount: MAX_STEPS,
  runMode: RunMode.OnInput,
  freeRate: 1,
  syncDiv: DIVISIONS.indexOf('1/4'),
  triggerKey: -1,
  delayDiv: 0,
  delayMul: 1,
  snapEnabled: index === 0,
  target: 0,
  mode: 'bipolar',
  rankEncoded: false,
  absDegrees: false,
});

/** Lays changes over a lane and sizes its steps and ties to the step count; new steps are off and untied. */
export function changeLane(lane: Lane, changes: Partial<Lane>): Lane {
  const changed = { ...lane, ...changes };
  const stepCount = clamp(Math.round(changed.stepCount), 0, MAX_STEPS);
  const fit = <T>(items: readonly T[], blank: T) =>
    items.length === stepCount ? items : range(stepCount).map((step) => items[step] ?? blank);
  return { ...changed, stepCount, steps: fit(changed.steps, 0), ties: fit(changed.ties, false) };
}

/** A lane that waits for keys cannot run early, nor more than two bars late. */
export function limitDelayMultiple(multiple: number, beats: number, runMode: number): number {
  if (runMode === RunMode.FreeRate || runMode === RunMode.Synced)
    return clamp(multiple, -MAX_DELAY_MULTIPLE, MAX_DELAY_MULTIPLE);
  return clamp(multiple, 0, beats > 0 ? Math.floor(8 / beats + 1e-9) : MAX_DELAY_MULTIPLE);
}

/** A lane as the user changes it: a change of its run mode or delay length keeps the delay multiple in its range. */
export function editLaneSettings(lane: Lane, changes: Partial<Lane>): Lane {
  const edited = changeLane(lane, changes);
  if (edited.runMode === lane.runMode && edited.delayDiv === lane.delayDiv) return edited;
  return { ...edited, delayMul: limitDelayMultiple(edited.delayMul, edited.delayDiv, edited.runMode) };
}

export const readSteps = (stored: unknown[]) => stored.slice(0, MAX_STEPS).map((step) => clampUnit(numberOr(step, 0)));

const within = (stored: unknown, min: number, max: number) => (isNumber(stored) ? clamp(stored, min, max) : undefined);
const whole = (stored: unknown, min: number, max: number) =>
  isNumber(stored) ? clamp(Math.round(stored), min, max) : undefined;

/** The numbers that a lane and a morph side's lane both have, within the ranges that the engine plays. */
export const readLaneNumbers = (lane: JsonObject) => ({
  freeRate: within(lane.freeRate, FREE_RATE_HZ.min, FREE_RATE_HZ.max),
  syncDiv: whole(lane.syncDiv, 0, DIVISIONS.length - 1),
  runMode: whole(lane.runMode, RunMode.FreeRate, RunMode.Synced),
  stepCount: whole(lane.stepCount, 0, MAX_STEPS),
  target: whole(lane.target, 0, MORPH_TARGET),
  delayDiv: within(lane.delayDiv, 0, Infinity),
  delayMul: whole(lane.delayMul, -MAX_DELAY_MULTIPLE, MAX_DELAY_MULTIPLE),
});

/** Lays the usable members of a stored lane object over a lane. */
export function readLane(base: Lane, stored: unknown): Lane {
  const lane = objectOf(stored);
  const flag = (value: unknown) => (value === undefined ? undefined : Boolean(value));
  return changeLane(base, {
    stepCount: MAX_STEPS,
    ...definedMembers({
      enabled: flag(lane.enabled),
      steps: Array.isArray(lane.steps) ? readSteps(lane.steps) : undefined,
      ties: Array.isArray(lane.ties) ? lane.ties.slice(0, MAX_STEPS).map(Boolean) : undefined,
      ...readLaneNumbers(lane),
      triggerKey: whole(lane.triggerKey, -1, 127),
      snapEnabled: flag(lane.snapEnabled),
      mode: oneOf(lane.mode, ['bipolar', 'absolute'] as const),
      rankEncoded: flag(lane.rankEncoded),
      absDegrees: flag(lane.absDegrees),
    }),
  });
}

/** The key shown for a lane, whatever its run mode. */
export const laneKey = (index: PairIndex, lane: Lane) =>
  lane.triggerKey >= 0 ? lane.triggerKey : DEFAULT_TRIGGER_KEYS[index];

/** The key the engine listens for, or -1. */
export const activeTriggerKey = (index: PairIndex, lane: Lane) =>
  lane.runMode === RunMode.OnKey ? laneKey(index, lane) : -1;

export const hasLiveStep = (steps: readonly number[] | undefined) =>
  steps?.some((step) => step > STEP_OFF_BELOW) ?? false;

/** The lane as presets and the stored view state hold it: each of the two without the other's members. */
export function storedLane(index: PairIndex, lane: Lane) {
  const { steps, stepCount, triggerKey, enabled, runMode, freeRate, syncDiv, delayDiv, delayMul, ties } = lane;
  const head = { steps, stepCount, triggerKey, enabled, runMode, freeRate, syncDiv };
  const tail = { delayDiv, delayMul, ties };
  const { snapEnabled, mode, rankEncoded, absDegrees, target } = lane;
  return index === 0 ? { ...head, snapEnabled, ...tail, mode, rankEncoded, absDegrees } : { ...head, target, ...tail };
}
