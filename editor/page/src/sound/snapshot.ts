// Morph sides: cleaning stored ones, encoding them for the plug-in and taking over the plug-in's copies.
import {
  asPosition,
  asWire,
  CONTROL_KEYS,
  type ControlKey,
  controlToWire,
  type ControlValue,
  DEFAULT_VALUES,
  isFilterLock,
  KNOB_PARAMS,
  knobParams,
  type ListIndex,
  MAX_STEPS,
  paramByWire,
  type ParamRange,
  plainToControl,
  plainToWire,
  type Wire,
  wireToControl,
  type Writes,
} from '../params';
import {
  arrayOf,
  definedMembers,
  isNumber,
  isObject,
  isString,
  type JsonObject,
  keysOf,
  numberOr,
  numberOrFlag,
  objectOf,
  recordOf,
  sameJson,
} from '../util/json';
import { type Lane, readLaneNumbers, readSteps } from './lane';
import {
  LFO_FIELDS,
  type LfoFields,
  lfoFields,
  lfoKey,
  lfoWires,
  type Pair,
  PAIR,
  type PairIndex,
  readLfoFields,
  wireToLfoField,
} from './lfo';
import { readSectionLevels, SECTION_NAMES, sectionParameters, type SectionRanges, SECTIONS } from './sections';
import {
  LANE_MEMBERS,
  LFO_MEMBERS,
  mapSides,
  type PartialSide,
  type Side,
  type SideLane,
  type SideLetter,
  type Sides,
} from './sound';

/** A side as the plug-in reads and writes it: wire values by key, and lane members that begin with two underscores. */
export type SnapshotJson = JsonObject;
export type SideCopies = Readonly<Record<SideLetter, SnapshotJson | null>>;

/** The lane settings of a side, with the ending of their key in snapshot JSON. */
const LANE_SETTINGS = [
  ['freeRate', 'rate'],
  ['runMode', 'run'],
  ['syncDiv', 'div'],
  ['delayDiv', 'delay'],
  ['delayMul', 'delaymul'],
] as const;

/** A negative value of these stands for a setting that the side does not carry. */
const UNSET_WHEN_NEGATIVE = ['freeRate', 'runMode', 'syncDiv', 'delayDiv'] as const;

const sanitiseLane = (lane: JsonObject): SideLane =>
  definedMembers({
    ...readLaneNumbers({
      ...lane,
      ...recordOf(UNSET_WHEN_NEGATIVE, (member) => (numberOr(lane[member], -1) < 0 ? undefined : lane[member])),
    }),
    absDegrees: numberOr(lane.absDegrees, undefined),
    steps: Array.isArray(lane.steps) ? readSteps(lane.steps) : undefined,
    ties: Array.isArray(lane.ties) ? lane.ties.slice(0, MAX_STEPS).map((tie) => (tie ? 1 : 0)) : undefined,
  });

/** The list parameters that a side keeps inside their lists. Its other indexes stay as they were stored. */
const ROUNDED_INDEXES: readonly ControlKey[] = ['voiceMode', 'voiceCount', 'filterModeA', 'filterModeB', 'shapeMode'];

function sanitiseValue(key: ControlKey, value: number): ControlValue {
  const row = knobParams[key];
  if (ROUNDED_INDEXES.includes(key)) return plainToControl(key, row.min + value);
  return row.holdsIndex ? (value as ListIndex) : asPosition(value);
}

/** Keeps what a side may hold, in range, and drops the rest. */
export function sanitiseSnapshot(stored: JsonObject): PartialSide {
  const values: Writes = {};
  for (const key of CONTROL_KEYS) {
    const value = key === 'filterSatB' && !isNumber(stored[key]) ? stored.filterSat : stored[key];
    if (isNumber(value)) values[key] = sanitiseValue(key, value);
  }
  const member = <T>(value: unknown, read: (object: JsonObject) => T) => (isObject(value) ? read(value) : undefined);
  return {
    ...values,
    ...definedMembers({
      _lfo1: member(stored._lfo1, readLfoFields),
      _lfo2: member(stored._lfo2, readLfoFields),
      _modDepths: member(stored._modDepths, readSectionLevels),
      _modStarts: member(stored._modStarts, readSectionLevels),
      _ratioSeq: member(stored._ratioSeq, sanitiseLane),
      _seqLane1: member(stored._seqLane1, sanitiseLane),
    }),
  };
}

const KNOB_KEYS = CONTROL_KEYS.filter((key) => KNOB_PARAMS.has(key));

/** The side sanitised and completed with the defaults: the knobs in their table's order, the other members by name. */
export function canonicalSnapshot(stored: unknown): Side | null {
  if (!isObject(stored)) return null;
  const side: Side = { ...DEFAULT_VALUES, ...sanitiseSnapshot(stored) };
  const others = keysOf(side)
    .filter((key) => !KNOB_PARAMS.has(key))
    .sort();
  return recordOf([...KNOB_KEYS, ...others], (key) => side[key]) as Side;
}

/** Gives a side the LFO and lane settings it lacks, as the plug-in does when it installs one. */
export function completeSide(side: Side, lfos: Pair<LfoFields>, lanes: Pair<Lane>): Side {
  const lfo = (index: PairIndex) => ({ ...lfoFields(lfos[index]), ...side[LFO_MEMBERS[index]] });
  const lane = (index: PairIndex) => ({
    ...Object.fromEntries(LANE_SETTINGS.map(([member]) => [member, lanes[index][member]])),
    ...side[LANE_MEMBERS[index]],
  });
  return canonicalSnapshot({ ...side, _lfo1: lfo(0), _lfo2: lfo(1), _ratioSeq: lane(0), _seqLane1: lane(1) })!;
}

/** What stands in for the members a side lacks. */
export interface SnapshotFallbacks extends SectionRanges {
  readonly lfos: Pair<LfoFields>;
  readonly absDegrees: Pair<boolean>;
}

function encodeLane(index: PairIndex, lane: SideLane | undefined, absDegrees: boolean): SnapshotJson {
  const prefix = `__seq${index}_`;
  const json: SnapshotJson = {};
  if (lane?.steps?.length) {
    json[`${prefix}steps`] = lane.steps;
    json[`${prefix}ties`] = lane.ties ?? [];
  }
  if (lane && index === 1) json[`${prefix}target`] = lane.target ?? 0;
  for (const [member, ending] of LANE_SETTINGS) {
    const value = lane?.[member];
    if (value !== undefined) json[prefix + ending] = value;
  }
  if (lane?.absDegrees ?? absDegrees) json[`${prefix}absdeg`] = 1;
  return json;
}

function encodeValues(side: Side, fallbacks: SnapshotFallbacks): SnapshotJson {
  return {
    ...recordOf(CONTROL_KEYS, (key) => controlToWire(key, side[key])),
    ...sectionParameters({
      starts: { ...fallbacks.starts, ...side._modStarts },
      depths: { ...fallbacks.depths, ...side._modDepths },
    }),
    ...Object.fromEntries(PAIR.flatMap((lfo) => lfoWires(lfo, { ...fallbacks.lfos[lfo], ...side[LFO_MEMBERS[lfo]] }))),
    ...encodeLane(0, side._ratioSeq, fallbacks.absDegrees[0]),
    ...encodeLane(1, side._seqLane1, fallbacks.absDegrees[1]),
  };
}

/**
 * The side as snapshot JSON. Given the plug-in's copy of the side, every member that the user has not changed goes
 * back as the plug-in sent it, with its exact text, so that the trip through knob positions changes no bit.
 */
export function encodeSnapshot(
  side: Side,
  fallbacks: SnapshotFallbacks,
  generation?: number,
  copy?: SnapshotJson | null,
): SnapshotJson {
  const json = encodeValues(side, fallbacks);
  if (copy) {
    const untouched = encodeValues(mergeSnapshotCopy(side, copy), fallbacks);
    const exact: JsonObject = {};
    for (const key of Object.keys(json)) {
      if (!(key in copy) || !sameJson(json[key], untouched[key])) continue;
      json[key] = copy[key];
      const text = objectOf(copy.__exact)[key];
      if (text !== undefined) exact[key] = text;
    }
    if (Object.keys(exact).length > 0) json.__exact = exact;
  }
  return generation === undefined ? json : { ...json, __seq: generation };
}

const exactNumber = (text: unknown) =>
  isString(text) && text.trim() !== '' ? numberOr(Number(text), undefined) : undefined;

/** The number as a JSON writer of limited precision prints it. */
function asPrinted(value: number): number {
  if (Number.isInteger(value)) return value;
  if (Math.abs(value) < 1e-6 || Math.abs(value) > 1e9) return Number(value.toPrecision(7));
  const scaled = value * 1e6;
  const isTie = Math.abs(scaled % 1) === 0.5;
  return isTie ? (2 * Math.round(scaled / 2)) / 1e6 : Number(value.toFixed(6));
}

/** A lane number of the copy, in full precision when its exact text still belongs to it. */
function laneNumber(value: unknown, text: unknown): number | undefined {
  if (!isNumber(value)) return undefined;
  const exact = exactNumber(text);
  return exact !== undefined && asPrinted(exact) === value ? exact : value;
}

function laneFromCopy(index: PairIndex, copy: SnapshotJson): SideLane {
  const prefix = `__seq${index}_`;
  const exact = objectOf(copy.__exact);
  const steps = arrayOf(copy[`${prefix}steps`]).map(
    (step, i) => laneNumber(step, arrayOf(exact[`${prefix}steps`])[i]) ?? 0,
  );
  const ties = steps.map((_, i) => (arrayOf(copy[`${prefix}ties`])[i] ? 1 : 0));
  return definedMembers({
    ...(steps.length > 0 && { steps, ties, stepCount: steps.length }),
    ...Object.fromEntries(
      LANE_SETTINGS.map(([member, ending]) => [member, laneNumber(copy[prefix + ending], exact[prefix + ending])]),
    ),
    target: index === 1 ? numberOr(copy[`${prefix}target`], undefined) : undefined,
    absDegrees: copy[`${prefix}absdeg`] ? 1 : 0,
  });
}

/** A copy's value of a parameter, from its exact text where that is in range, as the plug-in reads it back. */
function wireFromCopy(key: string, row: ParamRange, copy: SnapshotJson): Wire | undefined {
  const wire = copy[key];
  if (!isNumber(wire)) return undefined;
  const exact = exactNumber(objectOf(copy.__exact)[key]);
  return exact !== undefined && exact >= row.min && exact <= row.max ? plainToWire(row, exact) : asWire(wire);
}

function sectionsFromCopy(side: Side, copy: SnapshotJson) {
  const [starts, depths] = [{ ...side._modStarts }, { ...side._modDepths }];
  for (const name of SECTION_NAMES) {
    const { stem } = SECTIONS[name];
    const [start, end, shift] = [copy[`${stem}Start`], copy[`${stem}End`], numberOr(copy[`${stem}Shift`], 0)];
    if (isNumber(start)) starts[name] = start - shift;
    if (isNumber(end)) depths[name] = end - shift;
  }
  return { _modStarts: starts, _modDepths: depths };
}

function lfoFromCopy(index: PairIndex, side: Side, copy: SnapshotJson): Partial<LfoFields> {
  const fields = recordOf(LFO_FIELDS, (field) => {
    const key = lfoKey(index, field);
    const wire = wireFromCopy(key, paramByWire[key], copy);
    return wire === undefined ? undefined : wireToLfoField(field, wire);
  });
  return { ...side[LFO_MEMBERS[index]], ...definedMembers(fields) };
}

/** The side with the values of the plug-in's copy laid in, in canonical form. */
export function mergeSnapshotCopy(side: Side, copy: SnapshotJson | null): Side {
  if (!copy) return side;
  const values = recordOf(CONTROL_KEYS, (key) => {
    const wire = wireFromCopy(key, knobParams[key], copy);
    return wire === undefined ? side[key] : wireToControl(key, wire);
  });
  return canonicalSnapshot({
    ...values,
    ...sectionsFromCopy(side, copy),
    _lfo1: lfoFromCopy(0, side, copy),
    _lfo2: lfoFromCopy(1, side, copy),
    _ratioSeq: laneFromCopy(0, copy),
    _seqLane1: laneFromCopy(1, copy),
  })!;
}

const FILTER_LOCK_KEYS = CONTROL_KEYS.filter(isFilterLock);

function lockValue(stored: unknown) {
  const value = numberOrFlag(stored);
  return value === 0 || value === 1 ? asPosition(value) : undefined;
}

/** The filter locks that a copy carries. */
export const locksOfCopy = (copy: SnapshotJson): Writes =>
  definedMembers({ filterLockA: lockValue(copy.__lockA), filterLockB: lockValue(copy.__lockB) });

/** Each side keeps its own filter locks only when both are known; otherwise the stored switch holds for both. */
export function resolveSideFilterLocks(sides: Sides, copies: SideCopies, locks: Writes): Sides {
  const known = mapSides((letter) => {
    const copy = copies[letter];
    return recordOf(FILTER_LOCK_KEYS, (key) => (copy ? locksOfCopy(copy)[key] : lockValue(sides[letter]?.[key])));
  });
  return mapSides((letter) => {
    const side = sides[letter];
    const resolved = recordOf(FILTER_LOCK_KEYS, (key) =>
      known.A[key] !== undefined && known.B[key] !== undefined ? known[letter][key]! : (locks[key] ?? asPosition(0)),
    );
    return side && { ...side, ...resolved };
  });
}
