import { expect, test } from 'vitest';
import {
  curveLaw,
  curvePoints,
  type EnvelopeShape,
  keyTracked,
  layOut,
  pitchAxis,
  stageFraction,
  stageLevel,
  stageWidths,
  TIMED_STAGES,
  timeForWidth,
  timeText,
  totalTime,
} from '../../src/modules/envelopes/geometry';

const PLUCK: EnvelopeShape = {
  Delay: 0,
  Attack: 0.008,
  Hold: 0,
  Decay: 0.35,
  Sustain: 0.55,
  Release: 0.4,
  CurveA: 0,
  CurveD: 0,
  CurveR: 0,
};

test('a short stage keeps room to be grabbed and the others give way', () => {
  expect(stageWidths({ ...PLUCK, Attack: 0.0005 }).Attack).toBe(0);
  expect(stageWidths({ ...PLUCK, Attack: 0.002, Decay: 0.04, Release: 0.04 }).Attack).toBeCloseTo(3.445, 2);
  const widths = stageWidths(PLUCK);
  expect(widths.Attack).toBeCloseTo(4.53, 2);
  expect(widths.Decay / widths.Release).toBeCloseTo(0.35 / 0.4);
  expect(layOut(PLUCK).Release.to).toBeCloseTo(184);
  expect(timeText(totalTime(PLUCK))).toBe('278ms');
});

test.each(TIMED_STAGES)('dragging the %s node to a width finds the time that has it', (stage) => {
  const limits = { min: stage === 'Delay' || stage === 'Hold' ? 0 : 0.001, max: 2 };
  for (const width of [3, 20, 90]) {
    const time = timeForWidth(PLUCK, stage, width, limits);
    expect(stageWidths({ ...PLUCK, [stage]: time })[stage]).toBeCloseTo(width, 3);
  }
  expect(timeForWidth(PLUCK, stage, -5, limits)).toBe(limits.min);
  expect(timeForWidth(PLUCK, stage, 200, limits)).toBe(2);
});

test('the curve law follows the envelope feel', () => {
  expect(curveLaw(0.3, 0.0005, 2)).toBe(0.3);
  expect(curveLaw(0.5, 1, 2)).toBeCloseTo(0.04743, 5);
  expect(curveLaw(0.5, 1, 1)).toBeCloseTo(0.23148, 5);
});

test('the playhead of a bowed stage rides on the curve', () => {
  const bowed = { ...PLUCK, Sustain: 0.5, CurveD: -0.6 };
  // Halfway down from 1 to the sustain, the engine reports a progress of one half.
  expect(stageLevel(bowed, 'Decay', stageFraction(bowed, 'Decay', 0.5, 2), 2)).toBeCloseTo(0.75);
});

test('key tracking halves the curve an octave up', () => {
  expect(keyTracked(curvePoints(PLUCK, layOut(PLUCK), 2), 1, 72).at(-1)![0]).toBeCloseTo(94);
});

test('the pitch axis spans whole periods of the picks', () => {
  const axis = pitchAxis(3, -1, 4);
  expect(axis.rungs).toEqual([-3, -2, -1, 0, 1, 2, 3, 4, 5, 6]);
  expect([axis.degreeY(6), axis.degreeY(-3)]).toEqual([4, 39]);
  expect(axis.levelY(1)).toBeCloseTo(axis.degreeY(4));
  expect(pitchAxis(3, 0, 0).span).toBe(3);
  expect(pitchAxis(4, 0, 13).rungs).toEqual([0, 4, 8, 12, 16, 13]);
});
