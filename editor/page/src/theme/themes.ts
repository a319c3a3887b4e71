import { clampChroma, formatRgb } from 'culori';
import type { ThemeName } from '../sound/uiState';

export interface Theme {
  key: ThemeName;
  direction: 'dark' | 'light';
  properties: Record<string, string>;
}

/** Every module has one hue, the same in both themes, so a colour keeps its meaning. */
const TINT_HUES = {
  input: 255,
  oscillator: 62,
  wavefolder: 22,
  envelope: 150,
  scope: 305,
  lfo: 205,
  sequencer: 345,
  filter: 272,
  seedling: 122,
  reverb: 182,
  morph: 42,
  out: 82,
} as const;

export type Tint = keyof typeof TINT_HUES;

/** Modulation sources stay near the hue of the module they come from. */
const SOURCE_HUES = {
  lfo1: 200,
  lfo2: 250,
  env1: 152,
  env2: 116,
  env3: 176,
  motion1: 350,
  motion2: 312,
  modulator: 62,
  velocity: 28,
  pressure: 48,
  slide: 92,
  key: 278,
  random: 225,
} as const;

/** Lightness, chroma, hue and opacity. */
type Oklch = readonly [l: number, c: number, h: number, alpha?: number];

function colour([l, c, h, alpha = 1]: Oklch): string {
  return formatRgb(clampChroma({ mode: 'oklch', l, c, h, alpha }, 'oklch'));
}

interface Palette {
  direction: Theme['direction'];
  /** Lightness and chroma of every tint. Equal lightness gives every hue the same weight and contrast. */
  ink: readonly [l: number, c: number];
  grain: number;
  colours: Record<string, Oklch>;
}

const NIGHTSHADE = {
  direction: 'dark',
  ink: [0.8, 0.115],
  grain: 0.05,
  colours: {
    background: [0.15, 0.02, 298],
    'glow-1': [0.3, 0.085, 312],
    'glow-2': [0.17, 0.035, 280],
    'glow-3': [0.27, 0.05, 215],
    surface: [0.235, 0.018, 295],
    'surface-raised': [0.285, 0.022, 295],
    groove: [0.165, 0.016, 292],
    track: [0.35, 0.02, 295],
    control: [0.31, 0.02, 295],
    'cap-top': [0.42, 0.018, 295],
    'cap-bottom': [0.28, 0.018, 295],
    border: [1, 0, 0, 0.075],
    'border-strong': [1, 0, 0, 0.18],
    highlight: [1, 0, 0, 0.1],
    shadow: [0.05, 0.02, 295, 0.55],
    text: [0.94, 0.01, 85],
    'text-soft': [0.8, 0.016, 295],
    'text-dim': [0.7, 0.022, 295],
    'on-tint': [0.17, 0.02, 295],
    warning: [0.76, 0.15, 28],
  },
} satisfies Palette;

const KINARI: Palette & { colours: Record<keyof typeof NIGHTSHADE.colours, Oklch> } = {
  direction: 'light',
  ink: [0.48, 0.14],
  grain: 0.09,
  colours: {
    background: [0.912, 0.022, 84],
    'glow-1': [0.89, 0.036, 62],
    'glow-2': [0.91, 0.022, 90],
    'glow-3': [0.88, 0.028, 140],
    surface: [0.972, 0.01, 88],
    'surface-raised': [0.993, 0.005, 88],
    groove: [0.928, 0.016, 86],
    track: [0.835, 0.022, 84],
    control: [0.912, 0.018, 86],
    'cap-top': [1, 0, 88],
    'cap-bottom': [0.905, 0.016, 86],
    border: [0.3, 0.03, 70, 0.13],
    'border-strong': [0.3, 0.03, 70, 0.3],
    highlight: [1, 0, 0, 0.8],
    shadow: [0.35, 0.04, 70, 0.26],
    text: [0.25, 0.02, 65],
    'text-soft': [0.39, 0.022, 68],
    'text-dim': [0.475, 0.024, 72],
    'on-tint': [0.985, 0.008, 88],
    warning: [0.49, 0.18, 28],
  },
};

function buildTheme(key: ThemeName, { direction, ink, grain, colours }: Palette): Theme {
  const properties: Record<string, string> = {
    '--ink-l': String(ink[0]),
    '--ink-c': String(ink[1]),
    '--grain-opacity': String(grain),
  };
  for (const [name, value] of Object.entries(colours)) properties[`--${name}`] = colour(value);
  for (const [name, hue] of Object.entries(TINT_HUES)) properties[`--tint-${name}`] = colour([...ink, hue]);
  for (const [name, hue] of Object.entries(SOURCE_HUES)) properties[`--source-${name}`] = colour([...ink, hue]);
  return { key, direction, properties };
}

export const THEMES: Record<ThemeName, Theme> = {
  nightshade: buildTheme('nightshade', NIGHTSHADE),
  kinari: buildTheme('kinari', KINARI),
};

export function applyTheme({ direction, properties }: Theme): void {
  const root = document.documentElement;
  for (const [name, value] of Object.entries(properties)) root.style.setProperty(name, value);
  root.dataset.dir = direction;
}
