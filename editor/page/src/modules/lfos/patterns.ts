// The built-in LFO patterns as the faceplate draws them, over one cycle from 0 to 1.
import { LFO_PATTERNS } from '../../params';
import { clampUnit, range } from '../../util/numbers';

const { PI, abs, cos, exp, floor, min, sin } = Math;

const rise = (t: number) => 0.5 * (1 - cos(PI * t));

/** The engine never repeats its random points; the drawing shows the first cycle that it would make. */
const SCATTER_POINTS = (() => {
  let seed = 12345;
  return range(11).map(() => {
    seed = (Math.imul(seed, 1103515245) + 12345) | 0;
    return (seed & 0x7fff) / 32767;
  });
})();

function scatter(x: number): number {
  const segment = min(7, floor(8 * x));
  const f = 8 * x - segment;
  const [p0, p1, p2, p3] = SCATTER_POINTS.slice(segment) as [number, number, number, number];
  const cubic = (p3 - p0) * 0.5 + (p1 - p2) * 1.5;
  return clampUnit(((cubic * f + (p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3)) * f + (p2 - p0) * 0.5) * f + p1);
}

const FORMULAS: Record<(typeof LFO_PATTERNS)[number], (x: number) => number> = {
  bloom: (x) => 0.5 + 0.5 * sin(2 * PI * x),
  spiral: (x) => 0.5 + 0.5 * sin(2 * PI * x * 1.618034),
  pulse: (x) => rise(clampUnit(x / 0.1)) - rise(clampUnit((x - 0.5) / 0.1)),
  scatter,
  breathe: (x) => (x < 0.7 ? rise(x / 0.7) : 1 - rise((x - 0.7) / 0.3)),
  tavro: (x) => abs(sin(3 * PI * x)),
  orbit: (x) => 1 - abs(cos(2 * PI * x)),
  tide: (x) => 0.5 + 0.25 * (sin(2 * PI * x * Math.SQRT2) + sin(2 * PI * x)),
  fern: (x) => (1 - abs(2 * x - 1)) ** 2.5,
  corona: (x) => exp(-50 * (((4 * x) % 1) - 0.5) ** 2),
};

export const patternFormula = (pattern: number) => FORMULAS[LFO_PATTERNS[pattern] ?? 'bloom'];
