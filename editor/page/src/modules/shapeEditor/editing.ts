// What the pointer does to a shape's points. Places are in shape units: x and y 0..1, y upward.
import { checkShapePoints } from '../../sound/shapePoints';
import { clamp, clampUnit, lerp } from '../../util/numbers';
import { bendCurve, type Points, shapePoint } from './shapes';

export type Place = readonly [x: number, y: number, ...rest: number[]];

export interface CanvasSize {
  readonly width: number;
  readonly height: number;
}

const HIT_RADIUS = 5;
const CURVE_TRAVEL = 40;
const SMALLEST_GAP = 1e-6;

const distance = (a: Place, b: Place, size: CanvasSize) =>
  Math.hypot((a[0] - b[0]) * size.width, (a[1] - b[1]) * size.height);

const snapped = (x: number, grid: number) => (grid ? Math.round(clampUnit(x) * grid) / grid : clampUnit(x));

/** The bend handle of the segment that starts at a point; the last point has none. */
export function handlePlace(points: Points, index: number): Place | undefined {
  const [start, end] = [points[index], points[index + 1]];
  return start && end && [lerp(start[0], end[0], 0.5), lerp(start[1], end[1], bendCurve(0.5, start[2]))];
}

export function hitsHandle(points: Points, index: number, place: Place, size: CanvasSize): boolean {
  const handle = handlePlace(points, index);
  return handle !== undefined && distance(handle, place, size) <= HIT_RADIUS;
}

/** The nearest point within reach, the later of two equally near; -1 for none. */
export function hitPoint(points: Points, place: Place, size: CanvasSize): number {
  const distances = points.map((point) => distance(point, place, size));
  return distances.lastIndexOf(Math.min(HIT_RADIUS, ...distances));
}

/** Undefined when the shape cannot take another point there. */
export function insertPoint(points: Points, [x, y]: Place, grid: number) {
  const point = shapePoint(snapped(x, grid), clampUnit(y));
  const after = points.findIndex(([other], index) => index > 0 && other > point[0]);
  const index = after < 0 ? points.length - 1 : after;
  const inserted = points.toSpliced(index, 0, point);
  return checkShapePoints(inserted) ? undefined : { points: inserted, index };
}

export function movePoint(points: Points, index: number, [x, y]: Place, grid: number): Points {
  const [ownX, , curve] = points[index]!;
  // Two points on one x make a jump; a third there would be refused.
  const limit = (side: number) => {
    const neighbour = points[index + side]![0];
    return points[index + 2 * side]?.[0] === neighbour ? neighbour - side * SMALLEST_GAP : neighbour;
  };
  const isEnd = index === 0 || index === points.length - 1;
  return points.with(
    index,
    shapePoint(isEnd ? ownX : clamp(snapped(x, grid), limit(-1), limit(1)), clampUnit(y), curve),
  );
}

/** Bends a segment after its handle was pulled upward by `lift` canvas units. */
export function bendSegment(points: Points, index: number, lift: number): Points {
  const [x, y, curve] = points[index]!;
  const rising = points[index + 1]![1] >= y;
  return points.with(index, shapePoint(x, y, clamp(curve + (rising ? -lift : lift) / CURVE_TRAVEL, -1, 1)));
}

/** Undefined for the two ends, which always stay. */
export const removePoint = (points: Points, index: number): Points | undefined =>
  index > 0 && index < points.length - 1 ? points.toSpliced(index, 1) : undefined;
