import { isNumber } from '../util/json';

export type ShapePoint = readonly [x: number, y: number, curve: number];

const MAX_SHAPE_POINTS = 64;

/** The first rule of a drawn shape that the points break, or undefined when they make a shape. */
export function checkShapePoints(points: unknown): string | undefined {
  if (!Array.isArray(points)) return 'not a list';
  if (points.length < 2 || points.length > MAX_SHAPE_POINTS) return 'point count';
  const xs: number[] = [];
  for (const point of points as unknown[]) {
    if (!Array.isArray(point) || point.length !== 3 || !point.every(isNumber)) return 'point shape';
    const [x, y, curve] = point as unknown as ShapePoint;
    if (x < 0 || x > 1 || y < 0 || y > 1 || Math.abs(curve) > 1) return 'range';
    if (x < (xs.at(-1) ?? 0)) return 'x decreases';
    if (x === xs.at(-2)) return 'three on one x';
    xs.push(x);
  }
  return xs[0] === 0 && xs.at(-1) === 1 ? undefined : 'endpoints';
}
