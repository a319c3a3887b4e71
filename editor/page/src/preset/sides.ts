// The morph sides of a preset: bringing older ones forward, and reconciling those saved before sides were linked.
import { type ControlKey, envelopeKey, type EnvelopeField, isPinned, type Values } from '../params';
import { sanitiseSnapshot } from '../sound/snapshot';
import { mapSides, type PartialSide, type SideLetter } from '../sound/sound';
import { isNumber, isObject, type JsonObject, recordOf } from '../util/json';
import { clamp, clampUnit } from '../util/numbers';

/** Five shape modes became sine, skewed and carrier. */
const OLDER_SHAPE_MODES: Record<number, number> = { 2: 1, 3: 2, 4: 1 };
const foldShapeMode = (mode: number) => OLDER_SHAPE_MODES[Math.round(mode)] ?? clamp(Math.round(mode), 0, 1);

/** The knob gained a negative half, so its old zero is now its centre. */
const toBipolar = (position: number) => (clampUnit(position) + 1) / 2;

const MIGRATIONS: [beforeVersion: number, keys: ControlKey[], migrate: (value: number) => number][] = [
  [5, ['shapeMode'], foldShapeMode],
  [6, ['env1TrigMode', 'env2TrigMode'], (mode) => Math.round(mode * 2)],
  [7, ['keyTrackA', 'keyTrackB'], toBipolar],
  [8, ['velTimbre', 'velAmp', 'velFold'], toBipolar],
  [9, ['feedback'], toBipolar],
];

function migrated(stored: JsonObject, version: number): JsonObject {
  const side = { ...stored };
  for (const [beforeVersion, keys, migrate] of MIGRATIONS) {
    for (const key of keys) {
      const value = side[key];
      if (version < beforeVersion && isNumber(value)) side[key] = migrate(value);
    }
  }
  return side;
}

export const withoutPinned = (side: PartialSide): PartialSide =>
  Object.fromEntries(Object.entries(side).filter(([key]) => !isPinned(key)));

const firstTwoEnvelopes = (...fields: EnvelopeField[]) =>
  fields.flatMap((field) => [envelopeKey(1, field), envelopeKey(2, field)]);

type Stale = (a: number | undefined, b: number | undefined, main: number) => boolean;

/** Edits once bypassed the sides; where a rule shows that a side's value is stale, both take the main value. */
const RECONCILIATIONS: [keys: ControlKey[], stale: Stale][] = [
  [firstTwoEnvelopes('Delay', 'Hold', 'DivDelay', 'DivHold'), (a, b) => a !== undefined && b !== undefined && a !== b],
  [firstTwoEnvelopes('TrigMode'), (a, b, main) => (a ?? main) !== (b ?? main)],
  [
    firstTwoEnvelopes('Attack', 'Decay', 'Sustain', 'Release', 'CurveA', 'CurveD', 'CurveR'),
    (a, b, main) => a !== undefined && a === b && a !== main,
  ],
];

export function readSides(morph: JsonObject, version: number, main: Values): Record<SideLetter, PartialSide | null> {
  const order = recordOf(['filterRoute', 'noisePlace', 'foldPlace'], (key) => main[key]);
  const { A, B } = mapSides((letter): PartialSide | null => {
    const stored = morph[`snapshot${letter}`];
    return isObject(stored) ? { ...order, ...withoutPinned(sanitiseSnapshot(migrated(stored, version))) } : null;
  });
  if (!A || !B || morph.linked === true) return { A, B };

  const staleKeys = RECONCILIATIONS.flatMap(([keys, stale]) => keys.filter((key) => stale(A[key], B[key], main[key])));
  const mended = recordOf(staleKeys, (key) => main[key]);
  return { A: { ...A, ...mended }, B: { ...B, ...mended } };
}
