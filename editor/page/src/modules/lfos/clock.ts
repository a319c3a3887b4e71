import type { LfoFields } from '../../sound/lfo';

export const CLOCKS = ['Free', 'Sync', 'Dotted', 'Retrig'] as const;
export type Clock = (typeof CLOCKS)[number];

export const CLOCK_FIELDS: Record<Clock, Pick<LfoFields, 'mode' | 'dot'>> = {
  Free: { mode: 0, dot: 0 },
  Sync: { mode: 1, dot: 0 },
  Dotted: { mode: 1, dot: 1 },
  Retrig: { mode: 2, dot: 0 },
};

export function clockOf({ mode, dot }: Pick<LfoFields, 'mode' | 'dot'>): Clock {
  if (mode === 1) return dot ? 'Dotted' : 'Sync';
  return mode === 2 ? 'Retrig' : 'Free';
}

// prettier-ignore
const RATE_DIVISIONS = ['8 bar', '4 bar', '2 bar', '1 bar', '1/2', '1/4', '1/8', '1/16', '1/32', '1/4T', '1/8T', '1/16T'];
const DOTTED_BARS: Record<string, string> = { '1 bar': '3/2', '2 bar': '3 bar', '4 bar': '6 bar', '8 bar': '12bar' };

/** A rate 0..1 of an LFO or of an envelope's repeat, as a frequency or a note length. */
export function rateText(rate: number, clock: Clock): string {
  if (clock === 'Free' || clock === 'Retrig') {
    const hertz = 0.05 * 400 ** rate;
    return `${hertz.toFixed(hertz < 1 ? 2 : hertz < 10 ? 1 : 0)} Hz`;
  }
  const division = RATE_DIVISIONS[Math.round(rate * 11)]!;
  if (clock === 'Sync') return division;
  return division.endsWith('T') ? division.slice(0, -1) : (DOTTED_BARS[division] ?? `${division}D`);
}
