import { useCallback, useState } from 'react';

/** An SVG path through the points. */
export const linePath = (points: readonly (readonly [x: number, y: number])[]) =>
  points.map(([x, y], index) => `${index === 0 ? 'M' : 'L'}${x.toFixed(2)} ${y.toFixed(2)}`).join('');

/** An element's size in plate pixels, starting from a guess, and the ref that follows it. */
export function useMeasuredSize(width: number, height: number) {
  const [size, setSize] = useState({ width, height });
  const ref = useCallback((element: HTMLElement | null) => {
    if (!element) return;
    const observer = new ResizeObserver(() => {
      if (element.offsetWidth > 0) setSize({ width: element.offsetWidth, height: element.offsetHeight });
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [size, ref] as const;
}

/** The dots that fade behind a playhead, nearest first. */
export const TRAIL = [1, 2, 3, 4, 5, 6].map((behind) => {
  const closeness = 1 - behind / 7;
  return { behind, opacity: 0.04 + 0.35 * closeness ** 2, radius: 0.5 + 0.5 * closeness };
});
