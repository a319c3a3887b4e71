import { expect, test } from 'vitest';
import { rateText } from '../../src/modules/lfos/clock';
import { patternFormula } from '../../src/modules/lfos/patterns';
import {
  bendSegment,
  handlePlace,
  hitPoint,
  insertPoint,
  movePoint,
  removePoint,
} from '../../src/modules/shapeEditor/editing';
import {
  fittedPattern,
  nextStartingShape,
  type Points,
  sanitizeShapeNameOnPage,
  SHAPE_TOOLS,
  shapePoint,
  shapeValueAt,
} from '../../src/modules/shapeEditor/shapes';
import { checkShapePoints } from '../../src/sound/shapePoints';
import { range } from '../../src/util/numbers';

const SQUARE = nextStartingShape('tri', 1).points;
const BENT: Points = [shapePoint(0, 0, 0.6), shapePoint(0.2, 1, -0.3), shapePoint(0.5, 0.4), shapePoint(1, 0)];

test('patterns and rates read as the engine plays them', () => {
  expect([0.05, 0.3, 0.55, 0.7].map(patternFormula(2))).toEqual([0.5, 1, 0.5, 0].map((y) => expect.closeTo(y)));
  expect(patternFormula(9)(0.375)).toBe(1);
  expect([0, 0.7, 1].map((rate) => rateText(rate, 'Free'))).toEqual(['0.05 Hz', '3.3 Hz', '20 Hz']);
  expect([0, 3, 5, 10].map((index) => rateText(index / 11, 'Dotted'))).toEqual(['12bar', '3/2', '1/4D', '1/8']);
});

test.each(range(10))('pattern %i is fitted closely with few points', (pattern) => {
  const points = fittedPattern(pattern);
  expect(checkShapePoints(points)).toBeUndefined();
  expect(points.length).toBeLessThanOrEqual(24);
  const miss = Math.max(
    ...range(256).map((i) => Math.abs(shapeValueAt(points, i / 256) - patternFormula(pattern)(i / 256))),
  );
  expect(miss).toBeLessThanOrEqual(points.length < 24 ? 0.0301 : 0.08);
});

test('the tools make valid shapes that do what they say', () => {
  expect([0, 32].map((grid) => SHAPE_TOOLS.Random(BENT, grid, Math.random).length)).toEqual([9, 17]);
  expect(SHAPE_TOOLS.Steps(SQUARE, 4).map(([, y]) => y)).toEqual([1, 1, 1, 1, 0, 0, 0, 0]);
  expect(shapeValueAt(SHAPE_TOOLS.Smooth(SQUARE), 0.52)).toBeCloseTo(0.2, 1);
  const mirrored = SHAPE_TOOLS.Mirror(BENT);
  for (const x of [0.05, 0.15, 0.3, 0.45]) expect(shapeValueAt(mirrored, 1 - x)).toBeCloseTo(shapeValueAt(BENT, x));
  for (const tool of Object.values(SHAPE_TOOLS)) expect(checkShapePoints(tool(BENT, 32, Math.random))).toBeUndefined();
});

test('edits never break the rules of a shape', () => {
  const { points, index } = insertPoint(SQUARE, [0.27, 0.4], 4)!;
  expect(points[index]).toEqual([0.25, 0.4, 0]);
  expect(movePoint(points, index, [0.9, 2], 0)[index]).toEqual([0.499999, 1, 0]);
  expect(movePoint(BENT, 1, [0.9, 1], 0)[1]![0]).toBe(0.5);
  expect(movePoint(BENT, 0, [0.1, 0.5], 0)[0]).toEqual([0, 0.5, 0.6]);
  expect(insertPoint(SQUARE, [0.5, 0.5], 16)).toBeUndefined();
  expect(insertPoint(SHAPE_TOOLS.Steps(BENT, 32), [0.01, 0.5], 0)).toBeUndefined();
  expect([0, 1, 3].map((point) => removePoint(BENT, point)?.length)).toEqual([undefined, 3, undefined]);
  expect([0.02, 0.1].map((x) => hitPoint(BENT, [0.2 + x, 1], { width: 200, height: 80 }))).toEqual([1, -1]);
  for (const segment of [0, 1])
    expect(handlePlace(bendSegment(BENT, segment, 10), segment)![1]).toBeGreaterThan(handlePlace(BENT, segment)![1]);
});

test('names keep to capitals, digits, spaces and hyphens', () => {
  expect(['  my/wob_ble-2 ', 'abcdefghijk lmn', 'ü!'].map(sanitizeShapeNameOnPage)).toEqual([
    'MY WOB BLE-2',
    'ABCDEFGHIJK',
    '',
  ]);
});
