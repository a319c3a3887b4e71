import type { CSSProperties } from 'react';

const SOURCE_TOKENS = [
  undefined,
  'lfo1',
  'lfo2',
  'env1',
  'env2',
  'velocity',
  'pressure',
  'slide',
  'motion1',
  'motion2',
  'modulator',
  'env3',
  'key',
  'random',
  ...Array<string>(8).fill('motion1'),
  ...Array<string>(8).fill('motion2'),
];

/** The colour of a modulation source (an index into the slot sources), on its jack, its cables and its marks. */
export function sourceColour(source: number): string {
  const token = SOURCE_TOKENS[source];
  return token ? `var(--source-${token})` : 'var(--text-dim)';
}

/** Once round the colour wheel per octave, starting from amber at the unison. */
export function pitchColour(ratio: number): string {
  const octaves = Math.log2(ratio);
  const hue = (62 + 360 * (octaves - Math.floor(octaves))) % 360;
  return `oklch(var(--ink-l) var(--ink-c) ${hue.toFixed(1)})`;
}

/** An inline style that gives an element and its children another tint. */
export function tinted(colour: string): CSSProperties {
  return { '--tint': colour } as CSSProperties;
}
