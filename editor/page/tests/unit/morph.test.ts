import { expect, test } from 'vitest';
import { asPosition, type ControlKey, DEFAULT_VALUES, plainOf, plainToControl } from '../../src/params';
import { changeLane, defaultLane } from '../../src/sound/lane';
import {
  morphWrite,
  morphWriteLane,
  sideDiffers,
  sideOfSound,
  soundAt,
  switchesAtMidpoint,
  type WriteRule,
} from '../../src/sound/morph';
import type { Side, Sound } from '../../src/sound/sound';
import { near, stateOf } from '../support/presets';

const side = (key: ControlKey, plain: number) => ({ ...DEFAULT_VALUES, [key]: plainToControl(key, plain) });
const pair = (key: ControlKey, a: number, b: number) => ({ A: side(key, a), B: side(key, b) });

test.each<[ControlKey, number, number, number, number]>([
  ['cutoffA', 200, 2000, 0.5, 632.4555],
  ['ratio', 1, 9, 0.25, 3],
  ['sustain', 0.2, 0.6, 0.25, 0.3],
  ['env1Hold', 0, 2, 0.49, 0],
  ['filterModeA', 0, 3, 0.5, 3],
  ['voiceCount', 1, 2, 1, 8],
])('%s between %d and %d shows at %d as %d', (key, a, b, fader, shown) => {
  const sound = soundAt({ ...stateOf(), sides: pair(key, a, b) }, asPosition(fader));
  expect(plainOf(sound.values, key)).toBeCloseTo(shown, 3);
});

test("a side's index outside its list shows as the engine plays it", () => {
  const sides = {
    A: { ...DEFAULT_VALUES, env1DivAttack: 99.5, modSourceFold: 1.4 } as Side,
    B: { ...DEFAULT_VALUES, env1DivAttack: 3.4, modSourceFold: -2 } as Side,
  };
  const shown = [0, 1].map((fader) => soundAt({ ...stateOf(), sides }, asPosition(fader)).values);
  expect(shown.map(({ env1DivAttack, modSourceFold }) => [env1DivAttack, modSourceFold])).toEqual([
    [18, 1],
    [3, 0],
  ]);
});

test.each<[string, ControlKey, number, number, number, number, WriteRule, number[]]>([
  ['shifts both ends', 'sustain', 0.2, 0.6, 0.3, 0.5, 'turn', [0.38, 0.78]],
  ['hands a clamped shift to the other end', 'sustain', 0.9, 0.2, 0.3, 0.9, 'turn', [1, 2 / 3]],
  ['shifts a cutoff by a factor', 'cutoffA', 1000, 4000, 0.5, 3000, 'turn', [1500, 6000]],
  ['shifts the ratio in plain units', 'ratio', 1, 5, 0.5, 4, 'turn', [2, 6]],
  ['at an end changes that side alone', 'sustain', 0.2, 0.2, 0.99, 0.5, 'turn', [0.2, 0.5]],
  ['of an agreed switch goes to both', 'filterTypeA', 0, 0, 0.4, 1, 'turn', [1, 1]],
  ['of a differing switch goes to the near side', 'foldType', 0, 1, 0.4, 2, 'turn', [2, 1]],
  ['by a roll never shifts', 'sustain', 0.2, 0.6, 0.6, 0.9, 'roll', [0.2, 0.9]],
])('an edit %s', (_, key, a, b, fader, value, rule, expected) => {
  const { A, B } = morphWrite(pair(key, a, b), { [key]: plainToControl(key, value) }, fader, rule);
  expect([plainOf(A!, key), plainOf(B!, key)]).toEqual(near(expected));
});

test('a lane edit goes to both sides field by field, where they agreed', () => {
  const lane = changeLane(defaultLane(0), { stepCount: 2, steps: [0.1, 0.2] });
  const sides = {
    A: { ...DEFAULT_VALUES, _ratioSeq: { steps: [0.1, 0.2], stepCount: 2, syncDiv: 9 } },
    B: { ...DEFAULT_VALUES, _ratioSeq: { steps: [0.7, 0.8], stepCount: 2, syncDiv: 9 } },
  };
  expect(morphWriteLane(sides, 0, lane, changeLane(lane, { steps: [0.3, 0.2], syncDiv: 3 }), 0.4)).toMatchObject({
    A: { _ratioSeq: { steps: [0.3, 0.2], syncDiv: 3 } },
    B: { _ratioSeq: { steps: [0.7, 0.8], syncDiv: 3 } },
  });
});

test('LFOs and lanes blend their rates and switch the rest', () => {
  const sound = (pattern: string, rate: number, steps: number[]) =>
    stateOf({ lfo1: { pattern, rate }, seqLanes: { lane1: { steps, stepCount: steps.length, freeRate: rate * 10 } } });
  const sides = { A: sideOfSound(sound('bloom', 0.2, [1])), B: sideOfSound(sound('tide', 0.6, [0.5, 0.25])) };
  const { lfos, lanes } = soundAt({ ...stateOf(), sides }, asPosition(0.75));
  expect(lfos[0]).toMatchObject({ pattern: 7, rate: expect.closeTo(0.5) });
  expect(lanes[1]).toMatchObject({ stepCount: 2, steps: [0.5, 0.25], freeRate: expect.closeTo(5) });
  expect(switchesAtMidpoint(sides)).toBe(true);
});

test('exempt values neither mark a side unsaved nor tick the fader', () => {
  const sound: Sound = stateOf();
  const captured = sideOfSound(sound);
  expect(sideDiffers({ ...sound, values: side('voiceCount', 2) }, captured)).toBe(false);
  expect(sideDiffers({ ...sound, values: side('fold', 2) }, captured)).toBe(true);
  expect(switchesAtMidpoint(pair('voiceCount', 2, 3))).toBe(false);
  expect(switchesAtMidpoint(pair('octave', 0, 1))).toBe(true);
});
