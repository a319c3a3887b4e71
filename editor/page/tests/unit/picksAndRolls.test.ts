import { describe, expect, test } from 'vitest';
import { asPosition, CONTROL_KEYS, knobParams, knobToPlain, plainOf, plainToKnob } from '../../src/params';
import { type RollGroup, rollSound } from '../../src/sound/rolls';
import {
  characterPicks,
  EQUAL_TEMPERAMENT,
  prunePicks,
  pullRatio,
  randomPicks,
  ratioGuide,
  ratioReadout,
  scaleOf,
  shiftPicks,
  snapRatio,
  stepRatio,
} from '../../src/sound/scale';
import { range } from '../../src/util/numbers';
import { near, seededRandom, stateOf } from '../support/presets';

const at = (ratio: number) => plainToKnob(knobParams.ratio, ratio);
const ratioAt = (position: number) => knobToPlain(knobParams.ratio, asPosition(position));
const scale = (...intervals: number[]) => scaleOf({ name: '', period: 2, intervals });
const FIFTH = 2 ** (7 / 12);

describe('the ratio lock', () => {
  test('lands only on the picks and their periods', () => {
    const stops = new Set(range(201).map((i) => ratioAt(snapRatio(asPosition(i / 200), [1], 2)).toFixed(6)));
    expect([...stops].map(Number)).toEqual([0.5, 1, 2, 4, 8, 16]);
    expect(ratioAt(snapRatio(at(2.9), [1, FIFTH], 2))).toBeCloseTo(2.9966, 4);
    expect(ratioAt(snapRatio(at(8), [1], 3))).toBeCloseTo(9);
  });

  test('steps from stop to stop, and only pulls while unlocked', () => {
    expect([1, -1].map((direction) => ratioAt(stepRatio(at(2), direction, [1, 1.5], 2)))).toEqual(near([3, 1.5]));
    expect(stepRatio(at(16), 1, [1], 2)).toBe(at(16));
    expect(pullRatio(asPosition(0.62), [3])).toBeCloseTo(0.6175);
    expect(pullRatio(asPosition(0.65), [3])).toBe(0.65);
  });

  test('names a ratio after its guide', () => {
    const guides = [
      { label: '1:1', ratio: 1 },
      { label: '3:2', ratio: 1.5 },
    ].map(ratioGuide);
    expect([1.5, 6.001, 0.5, 1.4].map((ratio) => ratioReadout(ratio, guides, 2, false))).toEqual([
      '3:2',
      '3:2 +2',
      '1:1 -1',
      '1.40x',
    ]);
    expect(ratioReadout(1.4, guides, 2, true)).toBe('3:2');
  });
});

describe('picks', () => {
  test('a scale lists its distinct, reachable degrees by their fractions', () => {
    const { entries } = scaleOf({
      name: '',
      period: 2,
      intervals: [1, 1.333333333333, 1.5, 1.5, 20, Math.SQRT2],
      labels: ['', '4/3'],
    });
    expect(entries.map(({ degree, label }) => [degree, label])).toEqual([
      [0, '1:1'],
      [1, '4:3'],
      [2, '3:2'],
      [5, '600¢'],
    ]);
  });

  test('shift round the scale and fall back to the unison', () => {
    expect(shiftPicks(EQUAL_TEMPERAMENT, [0, 11], 1)).toEqual([1, 0]);
    expect(prunePicks(scale(1, 1.5), [1, 7])).toEqual([1]);
    expect(prunePicks(scale(1, 1.5), [7])).toEqual([0]);
  });

  test('consonant and dissonant take opposite ends of the scale', () => {
    expect(characterPicks(EQUAL_TEMPERAMENT, 'consonant', () => 0.2)).toEqual([0, 7, 5]);
    expect(characterPicks(EQUAL_TEMPERAMENT, 'dissonant', () => 0)).toEqual([1, 11]);
    expect(characterPicks(scale(1, 1.5), 'consonant', () => 0.9)).toEqual([0, 1]);
    expect(characterPicks(scale(1, 1.5), 'dissonant', () => 0.9)).toEqual([1]);
    expect(characterPicks(scale(1), 'dissonant', () => 0.9)).toEqual([0]);
  });

  test('random takes three to eight distinct degrees', () => {
    const random = seededRandom(1);
    const counts = new Set(range(200).map(() => new Set(randomPicks(EQUAL_TEMPERAMENT, random)).size));
    expect([...counts].sort()).toEqual([3, 4, 5, 6, 7, 8]);
  });
});

describe('rolls', () => {
  const random = seededRandom(5);
  const roll = (members: object, group: RollGroup, nudge = false) =>
    rollSound(stateOf(members), group, { nudge, random, snap: (position) => snapRatio(position, [1], 2) });

  test.each<[RollGroup, object, string]>([
    ['oscillator', {}, 'ratio fmIndex feedback'],
    ['oscillator', { ratioLock: { locked: true }, oscillator: { shapeMode: 'carrier' } }, 'fmIndex shape'],
    ['filters', { filter: { lockA: true } }, 'resonanceA cutoffB resonanceB driveA driveB'],
    [
      'filters',
      { filter: { lockB: true, lpg: 1 } },
      'cutoffA resonanceA resonanceB driveA driveB lpgTone lpgResponse lpgRing',
    ],
  ])('%s with %j changes %s', (group, members, keys) => {
    const [before, rolls] = [stateOf(members).values, range(20).map(() => roll(members, group).values)];
    expect(CONTROL_KEYS.filter((key) => rolls.some((values) => values[key] !== before[key])).join(' ')).toBe(keys);
  });

  test('stay musical: snapped ratios and no inverted velocity', () => {
    for (let i = 0; i < 50; i++) {
      expect(plainOf(roll({}, 'oscillator').values, 'ratio')).toBeOneOf(near([0.5, 1, 2, 4, 8, 16]) as number[]);
      expect(plainOf(roll({}, 'envelopes').values, 'velTimbre')).toBeGreaterThanOrEqual(0);
    }
  });

  test('a nudge keeps patterns, phases and the steps that are off', () => {
    const members = {
      lfo1: { pattern: 'fern', phase: 0.5 },
      seqLanes: { lane1: { stepCount: 2, steps: [0.5, 0], ties: [true, true] } },
    };
    const [lfo] = roll(members, 'lfos', true).lfos;
    expect(lfo).toMatchObject({ pattern: 8, phase: 0.5, rate: expect.closeTo(0.3, 0) });
    expect(lfo.rate).not.toBe(0.3);
    expect(roll(members, 'motion', true).lanes[1]).toMatchObject({
      steps: [expect.closeTo(0.5, 0), 0],
      ties: [true, false],
    });
  });
});
