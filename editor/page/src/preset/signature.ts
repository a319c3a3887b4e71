import { CONTROL_KEYS, isMorphExempt } from '../params';
import { LANE_MEMBERS, LFO_MEMBERS, mapSides, type Side, type Sound } from '../sound/sound';
import { isNumber, isObject } from '../util/json';

/** Coarser than the noise that a trip through the plug-in adds, and finer than any edit. */
const SIGNATURE_DECIMALS = 5;

function canonical(_key: string, value: unknown): unknown {
  if (isNumber(value)) return Number(value.toFixed(SIGNATURE_DECIMALS));
  return isObject(value) ? Object.fromEntries(Object.entries(value).sort(([a], [b]) => (a < b ? -1 : 1))) : value;
}

/** Only what plays: the engine neither reads a side's exempt values nor keeps them up to date. */
const playedOf = (side: Side) => [
  CONTROL_KEYS.filter((key) => !isMorphExempt(key)).map((key) => side[key]),
  LFO_MEMBERS.map((lfo) => side[lfo]),
  LANE_MEMBERS.map((lane) => ({ target: 0, absDegrees: 0, ...side[lane] })),
];

/** A text that is the same for the same sound. Drawn shapes, the line pattern and the groove are no part of it. */
export function presetSignature(sound: Sound): string {
  const { values, lfos, lanes, glideMode, ratioLocked, filterKnobs } = sound;
  const sides = mapSides((letter) => sound.sides[letter] && playedOf(sound.sides[letter]));
  const picks = sound.picks.toSorted((a, b) => a - b);
  return JSON.stringify({ values, lfos, lanes, sides, glideMode, ratioLocked, picks, filterKnobs }, canonical);
}
