// The members of a preset file that stand for one parameter each. The reader and the writer both work from this table.
import {
  type ControlKey,
  type EnvelopeField,
  envelopeKey,
  type EnvelopeNumber,
  LFO_LINK_RATIOS,
  SHAPE_MODES,
  TRIG_MODES,
} from '../params';
import { SECTION_NAMES, SECTIONS } from '../sound/sections';
import { isNumber, isString, numberOr, numberOrFlag } from '../util/json';

/** The value of "tavro" in every preset. */
export const FORMAT_MARKER = 'tavroshq.com';
export const FORMAT_VERSION = 9;

export interface Codec {
  /** The plain value, or undefined where the parameter's default holds. */
  read(stored: unknown): number | undefined;
  write(plain: number): unknown;
}

export const significant = (value: number) => Number(value.toPrecision(12));

const number: Codec = { read: (stored) => numberOr(stored, undefined), write: significant };
const integer: Codec = { read: (stored) => (isNumber(stored) ? Math.round(stored) : undefined), write: Math.round };
const boolean: Codec = { read: (stored) => (stored === true ? 1 : undefined), write: (plain) => plain > 0.5 };

const onOff: Codec = {
  read: (stored) => Number((numberOrFlag(stored) ?? 0) > 0.5),
  write: (plain) => Number(plain > 0.5),
};

/** A name from a list. Unknown names read as the parameter's default. */
export const named = (names: readonly string[], olderNames: Record<string, string> = {}): Codec => ({
  read(stored) {
    const index = isString(stored) ? names.indexOf(olderNames[stored] ?? stored) : -1;
    return index < 0 ? undefined : index;
  },
  write: (plain) => names[Math.round(plain)],
});

const SHAPE_MODE_NAMES = ['sine', 'skewed', 'carrier'];
if (SHAPE_MODE_NAMES.length !== SHAPE_MODES.length) {
  throw new Error(
    `tavroFile: SHAPE_MODES has ${SHAPE_MODE_NAMES.length} entries, the engine display table has ${SHAPE_MODES.length}`,
  );
}

const place = named(['before', 'after']);
const voiceAssignment = named(['shared', 'retrig', 'free']);
const sectionSource = named(['lfo1', 'lfo2', 'env1', 'env2'], { env: 'env1' });

/** A field marked 'sparse' is written only when it is not at its default. */
export type Field = readonly [member: string, key: ControlKey, codec?: Codec, sparse?: 'sparse'];
export const DEFAULT_CODEC = number;

function envelope(which: EnvelopeNumber): Field[] {
  const field = (name: EnvelopeField, codec = number, sparse?: 'sparse'): Field => [
    name === 'TrigMode' ? 'trig' : name.charAt(0).toLowerCase() + name.slice(1),
    envelopeKey(which, name),
    codec,
    sparse,
  ];
  const numbers = (...names: EnvelopeField[]) => names.map((name) => field(name));
  const times = numbers('Delay', 'Hold');
  const curves = numbers('CurveA', 'CurveD', 'CurveR');
  const firstOnly: Field[] = [
    ['model', 'envModel', { read: () => undefined, write: () => 'adsr' }],
    ['velTimbre', 'velTimbre'],
    ...curves,
    ['curve', 'env1Curve'],
    ...times,
  ];
  return [
    ...numbers('Attack', 'Decay', 'Sustain', 'Release'),
    ...(which === 1 ? firstOnly : [...times, ...curves]),
    field('KeyTrack'),
    field('TrigMode', named(TRIG_MODES)),
    field('Sync', boolean),
    ...(['DivDelay', 'DivAttack', 'DivHold', 'DivDecay', 'DivRelease'] as const).map((name) => field(name, integer)),
    field('Repeat', number, 'sparse'),
  ];
}

const filter = (which: 'A' | 'B'): Field[] => [
  ['mode', `filterMode${which}`, named(['lp', 'hp', 'bp', 'nt'])],
  ['cutoff', `cutoff${which}`],
  ['resonance', `resonance${which}`],
  ['type', `filterType${which}`, named(['svf', 'ladder']), 'sparse'],
];

export const FIELDS = {
  root: [['noise', 'noise']],
  voice: [
    ['mode', 'voiceMode', named(['poly', 'mono', 'legato'])],
    ['count', 'voiceCount', integer],
    ['glide', 'glide'],
    ['octave', 'octave', integer],
    ['pitchBendRange', 'pitchBendRange', integer],
  ],
  oscillator: [
    ['ratio', 'ratio'],
    ['fm', 'fmIndex'],
    ['fold', 'fold'],
    ['foldBias', 'foldBias'],
    ['foldPlace', 'foldPlace', place, 'sparse'],
    ['foldType', 'foldType', named(['buchla', 'serge', 'lockhart', 'scale']), 'sparse'],
    ['feedback', 'feedback'],
    ['shapeMode', 'shapeMode', named(SHAPE_MODE_NAMES, { phasedist: 'skewed', formant: 'skewed' })],
    ['shape', 'shape'],
    ['foldChar', 'foldChar'],
    ['noiseMix', 'noiseMix'],
    ['noisePlace', 'noisePlace', place, 'sparse'],
    ['type', 'oscType', named(['tavro', 'analog', 'granular']), 'sparse'],
  ],
  otherOscillators: [
    ['osc2Wave', 'anOsc2Wave', number, 'sparse'],
    ['osc2Ratio', 'anOsc2Ratio', number, 'sparse'],
    ['osc2Level', 'anOsc2Level', number, 'sparse'],
    ['ring', 'anRing', number, 'sparse'],
    ['crossFm', 'anCrossFm', number, 'sparse'],
    ['detune', 'anDetune', number, 'sparse'],
    ['scan', 'grScan', number, 'sparse'],
    ['density', 'grDensity', number, 'sparse'],
    ['reverse', 'grReverse', number, 'sparse'],
    ['window', 'grWindow', number, 'sparse'],
    ['jitter', 'grJitter', number, 'sparse'],
    ['span', 'grSpan', number, 'sparse'],
  ],
  envelope: envelope(1),
  envelope2: envelope(2),
  envelope3: envelope(3),
  filterA: filter('A'),
  filterB: filter('B'),
  filter: [
    ['driveA', 'driveA'],
    ['driveB', 'driveB'],
    ['keyTrackA', 'keyTrackA'],
    ['keyTrackB', 'keyTrackB'],
    ['lockA', 'filterLockA', boolean],
    ['lockB', 'filterLockB', boolean],
    ['route', 'filterRoute', named(['serial', 'parallel']), 'sparse'],
    ['sat', 'filterSat'],
  ],
  secondSaturation: [['satB', 'filterSatB']],
  gate: [
    ['lpg', 'lpg', onOff],
    ['lpgTone', 'lpgTone'],
    ['lpgResponse', 'lpgResponse'],
    ['lpgRing', 'lpgRing'],
    ['lpgLock', 'lpgLock', onOff],
    ['lpgSource', 'lpgSource', named(['env1', 'env2', 'env3']), 'sparse'],
  ],
  expression: [
    ['on', 'expression', onOff],
    ['bendRange', 'exprBendRange', integer],
    ['bendUnits', 'exprBendUnits', onOff],
    ['pressureTarget', 'pressureTarget', integer],
    ['pressureDepth', 'pressureDepth'],
    ['slideTarget', 'slideTarget', integer],
    ['slideDepth', 'slideDepth'],
  ],
  velocity: [
    ['curve', 'velCurve'],
    ['amp', 'velAmp'],
    ['fold', 'velFold', number, 'sparse'],
  ],
  line: [
    ['run', 'lineRun', integer],
    ['rate', 'lineRate', integer],
    ['length', 'lineLength', integer],
    ['density', 'lineDensity'],
    ['accent', 'lineAccent'],
    ['swing', 'lineSwing'],
    ['transpose', 'lineTranspose', integer],
  ],
  lfoPair: [
    ['link', 'lfoPairMode', boolean],
    ['ratio', 'lfoLinkRatio', named(LFO_LINK_RATIOS)],
    ['bend', 'lfoBend'],
  ],
  reverb: [
    ['space', 'revSpace'],
    ['tone', 'revTone'],
    ['mix', 'revMix'],
  ],
  output: [
    ['gain', 'gain'],
    ['drift', 'drift'],
    ['spread', 'spread'],
    ['analog', 'analog'],
    ['crossfader', 'crossfader'],
  ],
  lfo1: [['voice', 'lfo1Voice', voiceAssignment, 'sparse']],
  lfo2: [['voice', 'lfo2Voice', voiceAssignment, 'sparse']],
  secondLane: [['voice', 'motion2Voice', voiceAssignment, 'sparse']],
  sectionSources: SECTION_NAMES.map((name): Field => [
    name === 'fmIndex' ? 'fm' : name,
    SECTIONS[name].sourceKey,
    sectionSource,
  ]),
  pitch: [
    ['start', 'modPitchStart'],
    ['end', 'modPitchEnd'],
    ['range', 'modPitchRange'],
    ['source', 'modSourcePitch', sectionSource],
    ['degRest', 'pitchDegRest'],
    ['degPeak', 'pitchDegPeak'],
  ],
} as const satisfies Record<string, readonly Field[]>;

export const LFO_MODE_NAMES = ['free', 'sync', 'retrig'];
