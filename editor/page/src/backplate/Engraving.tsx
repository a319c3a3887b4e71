import type { Tint } from '../theme/themes';
import { range } from '../util/numbers';

const HEIGHT = 22;
const sine = (x: number) => Math.sin(2 * Math.PI * x);
const folded = (x: number) => Math.sin(4.2 * sine(x));

/** One cycle of the sound as it leaves each stage of the voice. */
const WAVES: Partial<Record<Tint, (x: number) => number>> = {
  input: (x) => (x > 0.2 && x < 0.75 ? 0.8 : -0.8),
  oscillator: sine,
  wavefolder: folded,
  filter: (x) => 0.6 * sine(x) + 0.45 * sine(3 * x),
  out: (x) => sine(4 * x) * Math.sin(Math.PI * x),
};

export function Engraving({ stage, width }: { stage: Tint; width: number }) {
  const wave = WAVES[stage];
  if (!wave) return null;
  const points = range(161).map(
    (i) => `${((i / 160) * width).toFixed(1)},${((1 - wave(i / 160)) * (HEIGHT / 2)).toFixed(1)}`,
  );
  return (
    <svg className="engraving" width={width} height={HEIGHT} aria-hidden>
      <polyline points={points.join(' ')} />
    </svg>
  );
}
