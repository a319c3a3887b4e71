import { expect, test } from 'vitest';
import { paintSteps, stepReadout, tieStep, toggleStep } from '../../src/modules/motion/steps';
import { delayText, freeRateStep, freeRateText, noteName } from '../../src/modules/motion/timing';
import { defaultLane, editLaneSettings, limitDelayMultiple, RunMode } from '../../src/sound/lane';
import { FALLBACK_GUIDES } from '../../src/sound/scale';

const LANE = { steps: [0, 0.64, 0.24, 0], ties: [false, true, false, false], rankEncoded: false, snapEnabled: true };

test('painting fills every crossed step and never switches one off', () => {
  expect(paintSteps(LANE, [], 3, 1, -0.2).steps).toEqual([0, 0.02, 0.02, 0.02]);
  expect(toggleStep(LANE, 1, 0.64)).toEqual({ steps: [0, 0, 0.24, 0], ties: [false, false, false, false] });
  expect(toggleStep(LANE, 1, 0).steps[1]).toBe(0.5);
  expect(tieStep(LANE, 0, true).ties[0]).toBe(false);
  expect([0, 0.503, 0.25].map((value) => stepReadout(value, LANE, [], true))).toEqual(['·', '·', '−50']);
});

test('the first stroke in bands moves older steps to the bands of their ratios', () => {
  expect(paintSteps(LANE, FALLBACK_GUIDES, 0, 0, 0.95)).toEqual({ steps: [0.9, 0.5, 0.1, 0], rankEncoded: true });
});

test.each([
  [0, 3, 'OFF'],
  [1, 0, 'OFF'],
  [0.25, 3, '3/16'],
  [1 / 3, 2, '2/8T'],
  [4, 2, '2 BAR'],
  [8, 8, '16BAR'],
  [4, -1, '−1BAR'],
  [0.25, -12, '−3/4'],
  [0.375, 32, '3 BAR'],
  [0.375, 35, '35×'],
])('a delay of %f beats times %i reads %s', (beats, multiple, text) => {
  expect(delayText(beats, multiple)).toBe(text);
});

test('rates and delays stay in range', () => {
  expect([1, 8].map((beats) => limitDelayMultiple(99, beats, RunMode.OnKey))).toEqual([8, 1]);
  expect([RunMode.OnInput, RunMode.Synced].map((mode) => limitDelayMultiple(-99, 1, mode))).toEqual([0, -64]);
  expect([-9, 9].map((step) => freeRateStep(1, step))).toEqual([0.1, 50]);
  expect([0.5, 0.999, 2.5, 12.2].map(freeRateText)).toEqual(['.50HZ', '1.0HZ', '2.5HZ', '12HZ']);
  expect(noteName(72)).toBe('C5');
});

test('a change of run mode or delay length brings the delay multiple into its new range', () => {
  const lane = { ...defaultLane(0), runMode: RunMode.Synced, delayDiv: 4, delayMul: -4 };
  expect(editLaneSettings(lane, { runMode: RunMode.OnInput }).delayMul).toBe(0);
  expect(editLaneSettings({ ...lane, delayMul: 20 }, { runMode: RunMode.OnKey }).delayMul).toBe(2);
  expect(editLaneSettings({ ...lane, delayMul: 20, delayDiv: 0.25 }, { runMode: RunMode.OnKey }).delayMul).toBe(20);
  expect(editLaneSettings({ ...lane, runMode: RunMode.OnInput, delayMul: 8 }, { delayDiv: 8 }).delayMul).toBe(1);
  expect(editLaneSettings(lane, { steps: [0.5] }).delayMul).toBe(-4);
});
