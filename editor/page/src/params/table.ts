// The plug-in's parameter table, generated from the C++ one, joined with the knob metadata.
import generated from '../generated/parameters.json';
import { keysOf, recordOf } from '../util/json';
import { type ControlKey, type FilterLockKey, isFilterLock, type ParamKey } from './keys';
import { type BreakPoint, KNOB_PARAMS, type KnobMeta, MOD_SOURCE_KEYS } from './knobs';
import {
  FILTER_MODES,
  LFO_LINK_RATIOS,
  LFO_MODES,
  LFO_PATTERNS,
  MOD_SOURCES,
  SHAPE_MODES,
  TRIG_MODES,
  VOICE_MODES,
} from './lists';

/** What the conversions need of a parameter. */
export interface ParamRange {
  readonly min: number;
  readonly max: number;
  readonly default: number;
  /** Null where the parameter has no knob of its own. */
  readonly log: boolean | null;
  readonly curve?: BreakPoint | null;
  /** The page keeps this parameter as a list index instead of a knob position. */
  readonly holdsIndex: boolean;
}

export interface ParamRow extends ParamRange {
  readonly id: number;
  readonly enumName: string;
  readonly name: string;
  readonly wire: ParamKey;
  readonly aliases: readonly string[];
  readonly enum: readonly string[] | null;
  readonly morphInputExempt: boolean;
  /** The morph switches it at the middle instead of blending it. */
  readonly switching: boolean;
  /** Held at its default whatever a preset says. */
  readonly pinned: boolean;
}

export interface KnobRow extends ParamRange, Omit<KnobMeta, 'log' | 'curve'> {
  readonly name: string;
}

const ENUM_LABELS: [RegExp, readonly string[]][] = [
  [/^voiceMode$/, VOICE_MODES],
  [/^filterMode[AB]$/, FILTER_MODES],
  [/^lfo\dPattern$/, LFO_PATTERNS],
  [/^lfo\dMode$/, LFO_MODES],
  [/^env\dTrigMode$/, TRIG_MODES],
  [/^modSource(Pitch|Feedback|Shape|FM|FoldChar|Noise)$/, MOD_SOURCES],
  [/^shapeMode$/, SHAPE_MODES],
  [/^lfoLinkRatio$/, LFO_LINK_RATIOS],
];

/** List parameters that have no knob. */
const SELECTOR_KEYS: readonly ControlKey[] = ['filterModeA', 'filterModeB', 'voiceCount', 'voiceMode'];

// Stored morph sides depend on exactly this set; other list parameters are kept as positions.
const holdsIndex = (key: string) =>
  [...SELECTOR_KEYS, ...MOD_SOURCE_KEYS, 'envModel', 'shapeMode'].includes(key) ||
  /^env\d(TrigMode|Sync|Div)/.test(key);

export const paramTable: readonly ParamRow[] = Object.freeze(
  generated.params.map((param) => ({
    id: param.id,
    enumName: param.enumerator,
    name: param.name,
    wire: param.key as ParamKey,
    aliases: keysOf(generated.aliases).filter((alias) => generated.aliases[alias] === param.id),
    min: param.min,
    max: param.max,
    default: param.default,
    enum: ENUM_LABELS.find(([pattern]) => pattern.test(param.key))?.[1] ?? null,
    morphInputExempt: !param.morphed,
    switching: param.discrete,
    pinned: param.pinned,
    log: KNOB_PARAMS.get(param.key)?.log ?? null,
    curve: KNOB_PARAMS.get(param.key)?.curve ?? null,
    holdsIndex: holdsIndex(param.key),
  })),
);

export const paramByWire = Object.fromEntries(paramTable.map((row) => [row.wire, row])) as Readonly<
  Record<ParamKey, ParamRow>
>;

const legacyAliases: ReadonlyMap<string, ParamKey> = new Map(
  paramTable.flatMap((row) => row.aliases.map((alias) => [alias, row.wire] as const)),
);

export const isParamKey = (key: string): key is ParamKey => Object.hasOwn(paramByWire, key);

/** The row of a key or of a legacy alias. */
export function paramForKey(key: string): ParamRow | undefined {
  const wire = legacyAliases.get(key) ?? key;
  return isParamKey(wire) ? paramByWire[wire] : undefined;
}

for (const key of KNOB_PARAMS.keys()) {
  if (!isParamKey(key) && !isFilterLock(key))
    throw new Error(`KNOB_PARAMS.${key} is not an engine wire name (see src/generated/parameters.json)`);
}

const FILTER_LOCK_NAMES: Record<FilterLockKey, string> = { filterLockA: 'Filter A Lock', filterLockB: 'Filter B Lock' };

/** Every value the page keeps: the knobs, then the selectors. Morph sides list their members in this order. */
export const CONTROL_KEYS: readonly ControlKey[] = [
  ...paramTable.filter((row) => row.log !== null).map((row) => row.wire as ControlKey),
  ...keysOf(FILTER_LOCK_NAMES),
  ...SELECTOR_KEYS,
];

export const knobParams: Readonly<Record<ControlKey, KnobRow>> = recordOf(CONTROL_KEYS, (key) => {
  const row = isFilterLock(key)
    ? { name: FILTER_LOCK_NAMES[key], min: 0, max: 1, default: 0, log: false, holdsIndex: false }
    : paramByWire[key];
  return { ...row, ...(KNOB_PARAMS.get(key) ?? { label: row.name, unit: 'int' }) };
});

export const isControlKey = (key: string): key is ControlKey => Object.hasOwn(knobParams, key);
export const isMorphExempt = (key: string): boolean => isParamKey(key) && paramByWire[key].morphInputExempt;
export const isPinned = (key: string): boolean => isParamKey(key) && paramByWire[key].pinned;
export const isSwitching = (key: ControlKey): boolean => isFilterLock(key) || paramByWire[key].switching;
