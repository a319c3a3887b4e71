// Where the degrees of a tuning stand on the two screens.
import { leastBy, range } from '../../util/numbers';

const GOLDEN_ANGLE = (137.50776405 * Math.PI) / 180;

/** The k-th of n degrees (the unison is 0) on the spiral, from the centre, in units of half the screen's smaller side. */
export function gardenPlace(k: number, n: number): { x: number; y: number } {
  if (k === 0) return { x: 0, y: 0 };
  const outer = 0.8 * Math.min(1, 0.75 + 0.25 * Math.sqrt(n / 63));
  const radius = 0.07 + (outer - 0.07) * Math.sqrt(k / n);
  return { x: radius * Math.cos(k * GOLDEN_ANGLE), y: radius * Math.sin(k * GOLDEN_ANGLE) };
}

export function gardenDotRadius(k: number, picked: boolean): number {
  if (k === 0) return picked ? 0.045 : 0.04;
  return picked ? 0.04 : 0.025;
}

const CELL = { width: 16, height: 10 } as const;

/** How much a better fit may be given up for each empty cell saved. */
const EMPTY_CELL_COST = 0.02;

export function gridColumns(count: number, screenAspect: number): number {
  const cost = (columns: number) => {
    const rows = Math.ceil(count / columns);
    const aspect = (columns * CELL.width) / (rows * CELL.height);
    return Math.abs(Math.log(aspect / screenAspect)) + EMPTY_CELL_COST * (columns * rows - count);
  };
  return (
    leastBy(
      range(count).map((index) => index + 1),
      cost,
    ) ?? 1
  );
}

/** Cents from the nearest semitone. */
export const semitoneDeviation = (cents: number) => cents - 100 * Math.round(cents / 100);
