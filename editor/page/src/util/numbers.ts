export const clamp = (value: number, min: number, max: number): number => Math.min(max, Math.max(min, value));

/** Clamps to 0..1; what is not a number reads as 0. */
export const clampUnit = (value: number): number => (value > 0 ? Math.min(1, value) : 0);

export const lerp = (a: number, b: number, t: number): number => a + t * (b - a);

/** The index inside 0..count-1 that `index` wraps to, in either direction. */
export const wrap = (index: number, count: number): number => ((index % count) + count) % count;

export const range = (count: number): number[] => Array.from({ length: count }, (_, index) => index);

/** The first item with the lowest cost. */
export function leastBy<T>(items: readonly T[], cost: (item: T) => number): T | undefined {
  return items.reduce<T | undefined>(
    (best, item) => (best === undefined || cost(item) < cost(best) ? item : best),
    undefined,
  );
}

/** A number with a plus or a true minus sign. */
export const signed = (value: number): string => `${value > 0 ? '+' : value < 0 ? '−' : ''}${Math.abs(value)}`;
