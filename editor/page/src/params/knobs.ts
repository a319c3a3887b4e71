// What the faceplate knows about each knob beyond the plug-in's table: its label, its unit and its curve.
import { range } from '../util/numbers';
import { type ControlKey, type EnvelopeField, envelopeKey, type SlotField, slotKey } from './keys';
import { SLOT_COUNT } from './lists';

// prettier-ignore
export type Unit =
  | '' | 'ms' | 's' | 'x' | 'Hz' | '%' | '%r' | '±%' | 'dB' | 'st' | 'cents' | 'deg' | 'int' | 'intpct' | 'sint'
  | 'partials' | 'sync' | 'div' | 'onoff' | 'shapemode' | 'pairmode' | 'linkratio' | 'filtertype' | 'filterroute'
  | 'noiseplace' | 'foldplace' | 'slotway' | 'slotside' | 'slotsource' | 'slottarget' | 'voiceswitch' | 'lpgsource'
  | 'foldtype' | 'osctype' | 'bendunits' | 'exprtarget' | 'linerun';

/** The knob reaches the plain value `breakVal` at the position `breakNorm`. */
export interface BreakPoint {
  readonly breakNorm: number;
  readonly breakVal: number;
}

export interface KnobMeta {
  readonly label: string;
  readonly unit: Unit;
  readonly log: boolean;
  readonly curve?: BreakPoint;
  /** An envelope time that is shown as the time its curve takes to cover nine tenths of the way. */
  readonly onePole?: boolean;
  /** The plain distance that a modulation of 1 covers, where that is not the knob's whole travel. */
  readonly modSpan?: number;
}

const LOG = { log: true };
const ONE_POLE = { log: true, onePole: true };
const RATIO = { log: true, curve: { breakNorm: 0.6, breakVal: 3 } };

const envelopes = (field: EnvelopeField) => ([1, 2, 3] as const).map((envelope) => envelopeKey(envelope, field));
const slots = (field: SlotField) => range(SLOT_COUNT).map((slot) => slotKey(slot, field));

// prettier-ignore
export const MOD_SOURCE_KEYS: readonly ControlKey[] = [
  'modSourceRatio', 'modSourceFold', 'modSourceFoldBias', 'modSourceFeedback', 'modSourceShape', 'modSourceNoise',
  'modSourceFM', 'modSourceFoldChar', 'modSourceCutA', 'modSourceCutB', 'modSourcePitch',
];

const KNOBS: [label: string, unit: Unit, keys: readonly ControlKey[], more?: Partial<KnobMeta>][] = [
  ['Glide', 'ms', ['glide']],
  ['Oct', '', ['octave']],
  ['Bend', 'st', ['pitchBendRange']],
  ['MPE', 'onoff', ['expression']],
  ['Bend', 'int', ['exprBendRange']],
  ['Units', 'bendunits', ['exprBendUnits']],
  ['Press', 'exprtarget', ['pressureTarget']],
  ['Slide', 'exprtarget', ['slideTarget']],
  ['Depth', '±%', ['pressureDepth', 'slideDepth']],

  ['Mode', 'osctype', ['oscType']],
  ['Ratio', 'x', ['ratio'], RATIO],
  ['FM', '', ['fmIndex']],
  ['FB', '±%', ['feedback'], { modSpan: 1 }],
  ['Shape', 'shapemode', ['shapeMode']],
  ['Color', '%', ['shape']],
  ['Noise', '%', ['noiseMix']],
  ['Click', '%', ['clickAmt']],
  ['Wave 2', '%', ['anOsc2Wave']],
  ['Ratio 2', 'x', ['anOsc2Ratio'], RATIO],
  ['Level 2', '%', ['anOsc2Level']],
  ['Ring', '%', ['anRing', 'lpgRing']],
  ['Cross FM', '%', ['anCrossFm']],
  ['Detune', 'cents', ['anDetune']],
  ['Scan', '%', ['grScan']],
  ['Density', '%', ['grDensity']],
  ['Reverse', '%', ['grReverse']],
  ['Window', '%', ['grWindow']],
  ['Jitter', 'cents', ['grJitter']],
  ['Span', '%', ['grSpan']],

  ['Fold', '', ['fold']],
  ['Bias', '±%', ['foldBias']],
  ['Char', '%', ['foldChar']],
  ['Type', 'foldtype', ['foldType']],

  ['Cut', 'Hz', ['cutoffA', 'cutoffB'], LOG],
  ['Res', '%r', ['resonanceA', 'resonanceB']],
  ['Drive', '%', ['driveA', 'driveB']],
  ['Sat', '%', ['filterSat']],
  ['Sat B', '%', ['filterSatB']],
  ['Key', '±%', ['keyTrackA', 'keyTrackB', ...envelopes('KeyTrack')]],
  ['Type', 'filtertype', ['filterTypeA', 'filterTypeB']],
  ['Lock A', '', ['filterLockA']],
  ['Lock B', '', ['filterLockB']],
  ['Route', 'filterroute', ['filterRoute']],
  ['Place', 'noiseplace', ['noisePlace']],
  ['Place', 'foldplace', ['foldPlace']],
  ['LPG', 'onoff', ['lpg']],
  ['Tone', 'partials', ['lpgTone'], LOG],
  ['Response', '%', ['lpgResponse']],
  ['Lock', 'onoff', ['lpgLock']],
  ['Source', 'lpgsource', ['lpgSource']],

  ['A', 's', envelopes('Attack'), ONE_POLE],
  ['D', 's', envelopes('Decay'), ONE_POLE],
  ['S', '%', envelopes('Sustain')],
  ['R', 's', envelopes('Release'), ONE_POLE],
  ['Delay', 's', envelopes('Delay')],
  ['Hold', 's', envelopes('Hold')],
  ['A', 'div', envelopes('DivAttack')],
  ['D', 'div', envelopes('DivDecay')],
  ['R', 'div', envelopes('DivRelease')],
  ['Delay', 'div', envelopes('DivDelay')],
  ['Hold', 'div', envelopes('DivHold')],
  ['Crv A', '±%', envelopes('CurveA')],
  ['Crv D', '±%', envelopes('CurveD')],
  ['Crv R', '±%', envelopes('CurveR')],
  ['Trig', '', envelopes('TrigMode')],
  ['Sync', 'sync', envelopes('Sync')],
  ['Rpt', '', envelopes('Repeat')],
  ['Model', '', ['envModel']],
  ['Curve', '±%', ['env1Curve', 'velCurve']],
  ['Vel', '±%', ['velTimbre']],
  ['Amp', '±%', ['velAmp']],
  ['Fold', '±%', ['velFold']],
  ['Start', '%', ['modPitchStart']],
  ['End', '%', ['modPitchEnd']],
  ['Range', 'st', ['modPitchRange']],
  ['Rest', 'deg', ['pitchDegRest']],
  ['Peak', 'deg', ['pitchDegPeak']],

  ['Pair', 'pairmode', ['lfoPairMode']],
  ['Ratio', 'linkratio', ['lfoLinkRatio']],
  ['Bend', '%', ['lfoBend']],
  ['Voice', 'voiceswitch', ['lfo1Voice', 'lfo2Voice', 'motion2Voice']],

  ['Run', 'linerun', ['lineRun']],
  ['Rate', 'div', ['lineRate']],
  ['Len', 'int', ['lineLength']],
  ['Dens', 'int', ['lineDensity']],
  ['Acc', 'int', ['lineAccent']],
  ['Swing', 'intpct', ['lineSwing']],
  ['Trans', 'sint', ['lineTranspose']],

  ['Src', '', MOD_SOURCE_KEYS],
  ['Src', 'slotsource', slots('Source')],
  ['Dest', 'slottarget', slots('Target')],
  ['Amt', '±%', slots('Amount')],
  ['Way', 'slotway', slots('Way')],
  ['Side', 'slotside', slots('Side')],
  ['Off', '±%', slots('Offset')],

  ['Amount', '%', ['noise']],
  ['Pre', 'ms', ['preDelay']],
  ['Space', 's', ['revSpace'], LOG],
  ['Damp', '%', ['revTone']],
  ['Level', '%', ['revMix']],
  ['Lo', 'dB', ['eqLo']],
  ['Mid', 'dB', ['eqMid']],
  ['Hi', 'dB', ['eqHi']],
  ['Gain', 'dB', ['gain']],
  ['Spread', '%', ['spread']],
  ['Drift', '%', ['drift']],
  ['Analog', '%', ['analog']],
  ['A/B', '%', ['crossfader']],
];

export const KNOB_PARAMS: ReadonlyMap<string, KnobMeta> = new Map(
  KNOBS.flatMap(([label, unit, keys, more]) => keys.map((key) => [key, { label, unit, log: false, ...more }] as const)),
);
