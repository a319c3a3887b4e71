// The page's picture of the morph: what the blend shows, and where an edit lands while both sides are held. The engine
// does the audible blend by the same rules.
import {
  asPosition,
  CONTROL_KEYS,
  type ControlKey,
  type ControlValue,
  isMorphExempt,
  isSwitching,
  knobParams,
  knobToPlain,
  plainToControl,
  plainToKnob,
  type Position,
  type Writes,
} from '../params';
import { definedMembers, entriesOf, isNumber, isObject, keysOf, recordOf, sameJson } from '../util/json';
import { clamp, lerp } from '../util/numbers';
import { changeLane, type Lane } from './lane';
import { isLfoChoice, type Lfo, LFO_FIELDS, type LfoFields, lfoFields, PAIR, type PairIndex, pairOf } from './lfo';
import { ZERO_LEVELS } from './sections';
import { canonicalSnapshot } from './snapshot';
import {
  bothHeld,
  type HeldSides,
  LANE_MEMBERS,
  LFO_MEMBERS,
  type Side,
  type SideLane,
  type SideLetter,
  type Sides,
  type Sound,
} from './sound';

const END_ZONE = 0.02;
const SAME_WITHIN = 1e-6;

export const isFaderAtEnd = (fader: number) => fader <= END_ZONE || fader >= 1 - END_ZONE;
export const nearSide = (fader: number): SideLetter => (fader < 0.5 ? 'A' : 'B');
export const farSide = (fader: number): SideLetter => (fader < 0.5 ? 'B' : 'A');

const MORPHED_KEYS = CONTROL_KEYS.filter((key) => !isMorphExempt(key));

/**
 * The two ratios blend in plain units. Every other knob blends along its own travel, which is geometric for the
 * logarithmic ones (cutoffs, times, the gate's tone) and linear for the rest.
 */
function blendDomain(key: ControlKey) {
  const row = knobParams[key];
  return row.curve
    ? {
        min: row.min,
        max: row.max,
        enter: (value: number) => knobToPlain(row, value as Position),
        leave: (plain: number) => plainToKnob(row, plain),
      }
    : { min: 0, max: 1, enter: (value: number) => value, leave: asPosition };
}

function blendSideValue(key: ControlKey, a: ControlValue, b: ControlValue, fader: number): ControlValue {
  if (a === b || fader <= 0) return a;
  if (fader >= 1) return b;
  if (isSwitching(key)) return fader < 0.5 ? a : b;
  const { enter, leave } = blendDomain(key);
  return leave(lerp(enter(a), enter(b), fader));
}

/** A side may keep an index outside its list, as it was stored; the engine rounds it into the list, and so does the plate. */
function playedValue(key: ControlKey, value: ControlValue): ControlValue {
  const row = knobParams[key];
  return row.holdsIndex ? plainToControl(key, row.min + value) : value;
}

function blendLfo(lfo: Lfo, a: Partial<LfoFields> = {}, b: Partial<LfoFields> = {}, fader: number): Lfo {
  const fields = recordOf(LFO_FIELDS, (field) => {
    const [from, to] = [a[field] ?? lfo[field], b[field] ?? lfo[field]];
    return isLfoChoice(field) ? (fader < 0.5 ? from : to) : lerp(from, to, fader);
  });
  return { ...lfo, ...fields };
}

/** Whether the engine takes this lane's steps from the sides. */
export const laneMorphs = (sides: Sides, index: PairIndex): boolean =>
  Boolean(sides.A?.[LANE_MEMBERS[index]]?.steps?.length && sides.B?.[LANE_MEMBERS[index]]?.steps?.length);

function blendLane(lane: Lane, index: PairIndex, sides: HeldSides, fader: number): Lane {
  const [a, b] = [sides.A[LANE_MEMBERS[index]] ?? {}, sides.B[LANE_MEMBERS[index]] ?? {}];
  const near = fader < 0.5 ? a : b;
  const carried = (member: keyof SideLane) => a[member] !== undefined && b[member] !== undefined;
  return changeLane(
    lane,
    definedMembers({
      freeRate: carried('freeRate') ? lerp(a.freeRate!, b.freeRate!, fader) : undefined,
      ...recordOf(['runMode', 'syncDiv', 'delayDiv', 'delayMul'], (member) =>
        carried(member) ? near[member] : undefined,
      ),
      ...(laneMorphs(sides, index) && {
        stepCount: near.steps!.length,
        steps: near.steps,
        ties: (near.ties ?? []).map(Boolean),
        target: near.target,
        absDegrees: index === 0 && near.absDegrees !== undefined ? near.absDegrees !== 0 : undefined,
      }),
    }),
  );
}

/** The sound as it shows and plays with the fader at a position. Parts that stay the same keep their identity. */
export function soundAt<T extends Sound>(sound: T, fader: Position): T {
  const { sides } = sound;
  const values = { ...sound.values, crossfader: fader };
  if (!bothHeld(sides)) return { ...sound, values };
  const keep = <V>(before: V, after: V) => (sameJson(before, after) ? before : after);
  return {
    ...sound,
    values: {
      ...values,
      ...recordOf(MORPHED_KEYS, (key) => playedValue(key, blendSideValue(key, sides.A[key], sides.B[key], fader))),
      crossfader: fader,
    },
    lfos: pairOf((i) =>
      keep(sound.lfos[i], blendLfo(sound.lfos[i], sides.A[LFO_MEMBERS[i]], sides.B[LFO_MEMBERS[i]], fader)),
    ),
    lanes: pairOf((i) => keep(sound.lanes[i], blendLane(sound.lanes[i], i, sides, fader))),
  };
}

/** An edit that is not shared out goes to both sides while they agree and the fader is inside, else to the near one. */
function route<V>(a: V, b: V, value: V, fader: number, same = sameJson(a, b)): [V, V] {
  if (same && !isFaderAtEnd(fader)) return [value, value];
  return fader < 0.5 ? [value, b] : [a, value];
}

/** Moves both ends by one amount so that their blend is `value`; an end that hits a limit hands the rest to the other. */
function shiftEnds(a: number, b: number, value: number, fader: number, min: number, max: number): [number, number] {
  const shift = value - lerp(a, b, fader);
  const [newA, newB] = [clamp(a + shift, min, max), clamp(b + shift, min, max)];
  if (newB !== b + shift) return [clamp((value - fader * newB) / (1 - fader), min, max), newB];
  if (newA !== a + shift) return [newA, clamp((value - (1 - fader) * newA) / fader, min, max)];
  return [newA, newB];
}

/** A turn of a knob shifts differing sides together; a roll replaces values and never shifts. */
export type WriteRule = 'turn' | 'roll';

export function morphWrite(sides: Sides, writes: Writes, fader: number, rule: WriteRule = 'turn'): Sides {
  if (!bothHeld(sides)) return sides;
  const [A, B] = [{ ...sides.A }, { ...sides.B }];
  for (const [key, value] of entriesOf(writes)) {
    const exempt = isMorphExempt(key);
    if (rule === 'turn' && !isFaderAtEnd(fader) && !exempt && !isSwitching(key) && A[key] !== B[key]) {
      const { min, max, enter, leave } = blendDomain(key);
      const ends = shiftEnds(enter(A[key]), enter(B[key]), enter(value), fader, min, max);
      [A[key], B[key]] = [leave(ends[0]), leave(ends[1])];
    } else if (rule === 'roll' && key.startsWith('filterMode')) {
      A[key] = B[key] = value;
    } else {
      [A[key], B[key]] = route(A[key], B[key], value, fader, !exempt && A[key] === B[key]);
    }
  }
  return { A, B };
}

export function morphWriteLfo(
  sides: Sides,
  index: PairIndex,
  before: LfoFields,
  changes: Partial<LfoFields>,
  fader: number,
  rule: WriteRule = 'turn',
): Sides {
  if (!bothHeld(sides)) return sides;
  const member = LFO_MEMBERS[index];
  const [a, b] = [
    { ...lfoFields(before), ...sides.A[member] },
    { ...lfoFields(before), ...sides.B[member] },
  ];
  for (const [field, value] of entriesOf(changes)) {
    const shifts = rule === 'turn' && !isFaderAtEnd(fader) && !isLfoChoice(field) && a[field] !== b[field];
    [a[field], b[field]] = shifts
      ? shiftEnds(a[field], b[field], value, fader, 0, 1)
      : route(a[field], b[field], value, fader);
  }
  return { A: { ...sides.A, [member]: a }, B: { ...sides.B, [member]: b } };
}

function sideLane(index: PairIndex, lane: Lane): SideLane {
  const { freeRate, syncDiv, runMode, delayDiv, delayMul, stepCount, steps, target } = lane;
  const own = index === 0 ? { absDegrees: Number(lane.absDegrees) } : { target };
  return { freeRate, syncDiv, runMode, delayDiv, delayMul, stepCount, steps, ties: lane.ties.map(Number), ...own };
}

/** The lane members that the engine compares and captures as one. */
const LANE_GROUPS: (keyof SideLane)[][] = [
  ['freeRate'],
  ['runMode'],
  ['syncDiv'],
  ['steps', 'stepCount'],
  ['ties'],
  ['target'],
  ['delayDiv', 'delayMul'],
];

export function morphWriteLane(sides: Sides, index: PairIndex, before: Lane, after: Lane, fader: number): Sides {
  if (!bothHeld(sides)) return sides;
  const member = LANE_MEMBERS[index];
  const [old, edited] = [sideLane(index, before), sideLane(index, after)];
  let [a, b] = [sides.A[member] ?? {}, sides.B[member] ?? {}];
  for (const group of LANE_GROUPS) {
    const part = (lane: SideLane) => definedMembers(recordOf(group, (name) => lane[name])) as SideLane;
    if (sameJson(part(old), part(edited))) continue;
    const [partA, partB] = route(part(a), part(b), part(edited), fader);
    [a, b] = [
      { ...a, ...partA },
      { ...b, ...partB },
    ];
  }
  return { A: { ...sides.A, [member]: a }, B: { ...sides.B, [member]: b } };
}

/** The sound as a morph side. */
export const sideOfSound = ({ values, lfos, lanes }: Sound): Side =>
  canonicalSnapshot({
    ...values,
    _lfo1: lfos[0],
    _lfo2: lfos[1],
    _ratioSeq: sideLane(0, lanes[0]),
    _seqLane1: sideLane(1, lanes[1]),
    _modStarts: ZERO_LEVELS,
    _modDepths: ZERO_LEVELS,
  })!;

function differs(stored: unknown, current: unknown): boolean {
  if (isNumber(stored) && isNumber(current)) return Math.abs(stored - current) >= SAME_WITHIN;
  if (Array.isArray(stored) && Array.isArray(current))
    return stored.length !== current.length || stored.some((item, i) => differs(item, current[i]));
  return isObject(stored) && isObject(current) && keysOf(stored).some((key) => differs(stored[key], current[key]));
}

/** Whether the current sound is not what the side holds. */
export function sideDiffers(sound: Sound, side: Side): boolean {
  const laneDiffers = (index: PairIndex) => {
    const lane = sideLane(index, sound.lanes[index]);
    const stepless = { ...lane, steps: undefined, ties: undefined, stepCount: undefined };
    return differs(side[LANE_MEMBERS[index]], laneMorphs(sound.sides, index) ? lane : stepless);
  };
  return (
    MORPHED_KEYS.some((key) => differs(side[key], sound.values[key])) ||
    PAIR.some((index) => differs(side[LFO_MEMBERS[index]], sound.lfos[index]) || laneDiffers(index))
  );
}

export const sidesDifferIn = (sides: Sides, key: ControlKey): boolean =>
  bothHeld(sides) && differs(sides.A[key], sides.B[key]);

/** Whether something jumps as the fader passes its middle. */
export const switchesAtMidpoint = (sides: Sides): boolean =>
  bothHeld(sides) &&
  (MORPHED_KEYS.some((key) => isSwitching(key) && sidesDifferIn(sides, key)) ||
    LFO_MEMBERS.some((lfo) =>
      LFO_FIELDS.some((field) => isLfoChoice(field) && differs(sides.A[lfo]?.[field], sides.B[lfo]?.[field])),
    ));
