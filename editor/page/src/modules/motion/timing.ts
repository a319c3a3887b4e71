// The rates, keys and delays of the motion lanes, and their texts.
import { FREE_RATE_HZ } from '../../sound/lane';
import { clampUnit, leastBy } from '../../util/numbers';

const SLOWEST_HZ = FREE_RATE_HZ.min;
const RATE_SPAN = FREE_RATE_HZ.max / SLOWEST_HZ;

/** A free rate's place on its curve, 0..1, and the way back. */
export const freeRatePosition = (rate: number) => Math.log(rate / SLOWEST_HZ) / Math.log(RATE_SPAN);
export const freeRateAt = (position: number) => SLOWEST_HZ * RATE_SPAN ** clampUnit(position);

export const freeRateStep = (rate: number, step: number) => freeRateAt(freeRatePosition(rate) + step);

export function freeRateText(rate: number): string {
  if (rate < 0.995) return `${rate.toFixed(2).slice(1)}HZ`;
  return `${rate.toFixed(rate < 9.95 ? 1 : 0)}HZ`;
}

const NOTE_NAMES = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];

export const noteName = (key: number) => `${NOTE_NAMES[key % 12]}${Math.floor(key / 12) - 1}`;

export const DELAY_DIVISIONS = [
  { label: 'OFF', beats: 0 },
  { label: '1/16', beats: 0.25 },
  { label: '1/8T', beats: 1 / 3 },
  { label: '1/16D', beats: 0.375 },
  { label: '1/8', beats: 0.5 },
  { label: '1/8D', beats: 0.75 },
  { label: '1/4', beats: 1 },
  { label: '1/4D', beats: 1.5 },
  { label: '1/2', beats: 2 },
  { label: '1 BAR', beats: 4 },
  { label: '2 BAR', beats: 8 },
];

const BEATS_PER_BAR = 4;
const LONGEST_TEXT = 5;
const BAR_DENOMINATORS = [1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96];

/** The listed division nearest to a length; the sixteenth where there is none. */
export const nearestDelayDivision = (beats: number) =>
  leastBy(DELAY_DIVISIONS.slice(1), (division) => Math.abs(division.beats - beats))!;

export function delayText(beats: number, multiple: number): string {
  if (beats <= 0 || multiple === 0) return 'OFF';
  const division = nearestDelayDivision(beats);
  const sign = multiple < 0 ? '−' : '';
  const count = Math.abs(multiple);
  const bars = (count * division.beats) / BEATS_PER_BAR;
  const wholeBars = `${sign}${Math.round(bars)}${multiple > 0 && bars < 10 ? ' ' : ''}BAR`;
  const denominator = BAR_DENOMINATORS.find((d) => Math.abs(bars * d - Math.round(bars * d)) < 1e-6) ?? 96;
  const texts = [
    division.beats >= BEATS_PER_BAR ? wholeBars : `${sign}${count}${division.label.slice(1)}`,
    denominator === 1 ? wholeBars : `${sign}${Math.round(bars * denominator)}/${denominator}`,
  ];
  return texts.find((text) => text.length <= LONGEST_TEXT) ?? `${sign}${count}×`;
}
