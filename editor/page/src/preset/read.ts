import { asPosition, DEFAULT_VALUES, LFO_PATTERNS, plainOf, plainToControl, type Values, type Writes } from '../params';
import { hasShape, readGroove, readLfoShapes, readLinePattern, readTuning } from '../sound/attachments';
import { defaultLane, readLane } from '../sound/lane';
import { DEFAULT_LFO, type Lfo, readLfoFields } from '../sound/lfo';
import { readPicks } from '../sound/scale';
import { readSectionLevels, SECTION_NAMES, SECTIONS, ZERO_LEVELS } from '../sound/sections';
import { canonicalSnapshot } from '../sound/snapshot';
import {
  type FilterKnob,
  mapSides,
  type PageState,
  type PartialSide,
  readEnvFeel,
  type SideLetter,
} from '../sound/sound';
import { isObject, isString, type JsonObject, keysOf, numberOr, numberOrFlag, objectOf, recordOf } from '../util/json';
import { DEFAULT_CODEC, type Field, FIELDS, FORMAT_MARKER, LFO_MODE_NAMES, named } from './fields';
import { checkModSlots } from './modSlots';
import { readSides } from './sides';

/** A preset as its file gives it: the sides may lack members, and its modulation is still unfolded. */
export interface PresetState extends Omit<PageState, 'sides'> {
  readonly name: string;
  readonly sides: Record<SideLetter, PartialSide | null>;
}

const isTavroDocument = (value: unknown): value is JsonObject & { name: string } =>
  isObject(value) && value.tavro === FORMAT_MARKER && isString(value.name);

/** The object that holds each group of fields, with the members of older versions under their present names. */
function fieldHolders(document: JsonObject): Partial<Record<keyof typeof FIELDS, unknown>> {
  const filter = objectOf(document.filter);
  const modulation = objectOf(document.modulation);
  return {
    ...document,
    root: document,
    otherOscillators: document.oscillator,
    filter: {
      ...filter,
      driveA: numberOr(filter.driveA, filter.drive),
      keyTrackA: numberOr(filter.keyTrackA, numberOrFlag(filter.keyTrack)),
    },
    secondSaturation: { satB: numberOr(filter.satB, filter.sat) },
    gate: filter,
    secondLane: objectOf(document.seqLanes).lane1,
    sectionSources: modulation.sources,
    pitch: modulation.pitch,
  };
}

function readValues(document: JsonObject, slots: Writes): Values {
  const values = { ...DEFAULT_VALUES, ...slots };
  const holders = fieldHolders(document);
  for (const group of keysOf(FIELDS)) {
    for (const [member, key, codec = DEFAULT_CODEC] of FIELDS[group] as readonly Field[]) {
      const plain = codec.read(objectOf(holders[group])[member]);
      if (plain !== undefined) values[key] = plainToControl(key, plain);
    }
  }
  // The former pluck model is an envelope that decays to nothing whether or not the key is held.
  if (objectOf(document.envelope).model === 'pluck') {
    values.sustain = plainToControl('sustain', 0);
    values.release = plainToControl('release', plainOf(values, 'decay'));
  }
  return values;
}

function readLfo(stored: unknown): Lfo {
  const lfo = objectOf(stored);
  const pattern = named(LFO_PATTERNS).read(lfo.pattern);
  const mode = named(LFO_MODE_NAMES).read(lfo.mode);
  return { ...DEFAULT_LFO, ...readLfoFields({ ...lfo, pattern, mode }), enabled: lfo.enabled !== false };
}

const readFilterKnob = (stored: unknown): FilterKnob => (stored === 'sat' ? 'sat' : 'drive');

/** The preset in a parsed file; undefined when it is none or its modulation slots are refused. */
export function readTavroFile(document: unknown): PresetState | undefined {
  if (!isTavroDocument(document)) return undefined;
  const slots = checkModSlots(document.mod);
  if (!slots.ok) {
    console.warn(`tavroFile: refused, ${slots.path} is not a modulation slot`);
    return undefined;
  }

  const section = (name: string) => objectOf(document[name]);
  const values = readValues(document, slots.values);
  // Without sides the fader still selects the drawn shapes and the one-sided cables, and only "output" holds it.
  const crossfader = isObject(document.morph) ? asPosition(numberOr(document.morph.position, 0)) : values.crossfader;
  const shapes = readLfoShapes(document.lfoShapes);
  const { sample } = section('oscillator');
  return {
    name: document.name || 'Untitled',
    values: { ...values, crossfader },
    lfos: [readLfo(document.lfo1), readLfo(document.lfo2)],
    starts: { ...ZERO_LEVELS, ...readSectionLevels(section('modulation').starts) },
    depths: { ...ZERO_LEVELS, ...readSectionLevels(section('modulation').depths) },
    lanes: [readLane(defaultLane(0), section('seqLanes').ratio), readLane(defaultLane(1), section('seqLanes').lane1)],
    sides: readSides(section('morph'), numberOr(document.version, 0), values),
    ratioLocked: section('ratioLock').locked === true,
    picks: readPicks(section('ratioLock').selectedDegrees),
    glideMode: document.glideMode === 'smooth' ? 'smooth' : 'step',
    filterKnobs: [readFilterKnob(section('filter').knobA), readFilterKnob(section('filter').knobB)],
    envFeel: readEnvFeel(document.envFeel),
    motionCables: numberOr(document.motionCables, 0) >= 1,
    line: readLinePattern(document.line),
    groove: readGroove(document.groove),
    lfoShapes: hasShape(shapes) ? shapes : null,
    samplePath: isString(sample) && sample !== '' ? sample : null,
    tuning: readTuning(document.tuning),
  };
}

const SECTION_SOURCE_KEYS = SECTION_NAMES.map((name) => SECTIONS[name].sourceKey);

/** The preset with complete sides. A side that names no source for a section plays the live one. */
export function presetToPageState(preset: PresetState): PageState {
  const liveSources = recordOf(SECTION_SOURCE_KEYS, (key) => preset.values[key]);
  const complete = (side: PartialSide | null) => side && canonicalSnapshot({ ...liveSources, ...side });
  return { ...preset, sides: mapSides((letter) => complete(preset.sides[letter])) };
}
