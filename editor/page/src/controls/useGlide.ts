import { useEffect, useRef, useState } from 'react';

const TIME_CONSTANT_MS = 28;
const LANDING = 0.0005;

/** A drawn value that eases toward its target, and jumps there when it is further away than `jumpAbove`. */
export function useGlide(target: number, jumpAbove = Infinity): number {
  const [drawn, setDrawn] = useState(target);
  const current = useRef(target);

  useEffect(() => {
    let last = performance.now();
    let frame = requestAnimationFrame(function advance() {
      const now = performance.now();
      const gap = target - current.current;
      const left = Math.abs(gap) > jumpAbove ? 0 : gap * Math.exp((last - now) / TIME_CONSTANT_MS);
      last = now;
      current.current = Math.abs(left) < LANDING ? target : target - left;
      setDrawn(current.current);
      if (current.current !== target) frame = requestAnimationFrame(advance);
    });
    return () => cancelAnimationFrame(frame);
  }, [target, jumpAbove]);

  return drawn;
}
