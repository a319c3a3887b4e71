import { choiceOf, DEFAULT_VALUES, knobParams, LFO_PATTERNS, OSC_TYPES, plainOf, type Values } from '../params';
import { hasShape } from '../sound/attachments';
import { storedLane } from '../sound/lane';
import type { Lfo } from '../sound/lfo';
import { pickPairs, ratioSet, scaleOf, UNISON_ONLY } from '../sound/scale';
import { ZERO_LEVELS } from '../sound/sections';
import type { PageState } from '../sound/sound';
import { type JsonObject, sameJson } from '../util/json';
import {
  DEFAULT_CODEC,
  type Field,
  FIELDS,
  FORMAT_MARKER,
  FORMAT_VERSION,
  LFO_MODE_NAMES,
  significant,
} from './fields';
import { writeModSlots } from './modSlots';
import { withoutPinned } from './sides';

/** The value with every number in it rounded as the file writes numbers. */
function significantNumbers<T>(value: T): T {
  if (typeof value === 'number') return significant(value) as T;
  if (Array.isArray(value)) return value.map(significantNumbers) as T;
  if (typeof value !== 'object' || value === null) return value;
  return Object.fromEntries(Object.entries(value).map(([key, member]) => [key, significantNumbers(member)])) as T;
}

const plainDiffers = (plain: number, from: number) => Math.abs(plain - from) > 1e-6 * Math.max(1, Math.abs(from));

function writeFields(values: Values, fields: readonly Field[]): JsonObject {
  const written: JsonObject = {};
  for (const [member, key, codec = DEFAULT_CODEC, sparse] of fields) {
    const stored = codec.write(plainOf(values, key));
    const usual = knobParams[key].default;
    if (!sparse || plainDiffers(codec.read(stored) ?? usual, usual)) written[member] = stored;
  }
  return written;
}

const writeLfo = (lfo: Lfo) => ({
  rate: significant(lfo.rate),
  phase: significant(lfo.phase),
  delay: significant(lfo.delay),
  pattern: LFO_PATTERNS[lfo.pattern],
  mode: LFO_MODE_NAMES[lfo.mode],
  slew: significant(lfo.slew),
  enabled: lfo.enabled,
  attack: significant(lfo.attack) || undefined,
  dot: lfo.dot ? true : undefined,
});

/** The document of a preset. Members that are undefined drop out of its text. */
export function writeTavroFile(name: string, state: PageState) {
  const { values, sides, picks, lfoShapes } = state;
  const always = (fields: readonly Field[]) => writeFields(values, fields);
  const whenTouched = (fields: readonly Field[]) =>
    fields.some(([, key]) => Math.abs(values[key] - DEFAULT_VALUES[key]) > 1e-9) ? always(fields) : undefined;
  const granular = OSC_TYPES[choiceOf(values, 'oscType')] === 'Granular';

  return {
    tavro: FORMAT_MARKER,
    version: FORMAT_VERSION,
    envFeel: state.envFeel,
    motionCables: 1,
    name,
    voice: always(FIELDS.voice),
    oscillator: {
      ...always(FIELDS.oscillator),
      sample: (granular && state.samplePath) || undefined,
      ...always(FIELDS.otherOscillators),
    },
    envelope: always(FIELDS.envelope),
    envelope2: always(FIELDS.envelope2),
    envelope3: always(FIELDS.envelope3),
    filterA: always(FIELDS.filterA),
    filterB: always(FIELDS.filterB),
    filter: {
      ...always(FIELDS.filter),
      ...(plainDiffers(values.filterSatB, values.filterSat) && always(FIELDS.secondSaturation)),
      knobA: state.filterKnobs[0] === 'sat' ? 'sat' : undefined,
      knobB: state.filterKnobs[1] === 'sat' ? 'sat' : undefined,
      ...whenTouched(FIELDS.gate),
    },
    ...always(FIELDS.root),
    expression: whenTouched(FIELDS.expression),
    mod: writeModSlots(values),
    velocity: whenTouched(FIELDS.velocity),
    line: state.line ? { ...always(FIELDS.line), ...state.line } : whenTouched(FIELDS.line),
    groove: state.groove ?? undefined,
    lfoShapes: lfoShapes && hasShape(lfoShapes) ? lfoShapes : undefined,
    lfoPair: whenTouched(FIELDS.lfoPair),
    reverb: always(FIELDS.reverb),
    output: always(FIELDS.output),
    lfo1: { ...writeLfo(state.lfos[0]), ...always(FIELDS.lfo1) },
    lfo2: { ...writeLfo(state.lfos[1]), ...always(FIELDS.lfo2) },
    modulation: {
      starts: { ...ZERO_LEVELS, ...state.starts },
      depths: { ...ZERO_LEVELS, ...state.depths },
      sources: always(FIELDS.sectionSources),
      pitch: always(FIELDS.pitch),
    },
    seqLanes: {
      ratio: significantNumbers(storedLane(0, state.lanes[0])),
      lane1: { ...always(FIELDS.secondLane), ...significantNumbers(storedLane(1, state.lanes[1])) },
    },
    morph:
      sides.A || sides.B
        ? {
            snapshotA: sides.A && significantNumbers(withoutPinned(sides.A)),
            snapshotB: sides.B && significantNumbers(withoutPinned(sides.B)),
            position: significant(values.crossfader),
            linked: true,
          }
        : undefined,
    ratioLock:
      state.ratioLocked || !sameJson(picks, UNISON_ONLY)
        ? {
            locked: state.ratioLocked,
            selectedDegrees: pickPairs(picks),
            selectedValues: ratioSet(scaleOf(state.tuning), picks).map(({ ratio }) => significant(ratio)),
          }
        : undefined,
    glideMode: state.glideMode,
    tuning: state.tuning ?? undefined,
  };
}

export const presetText = (name: string, state: PageState) => JSON.stringify(writeTavroFile(name, state), null, 2);
