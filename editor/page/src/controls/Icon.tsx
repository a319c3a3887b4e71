/** Line drawings on a 10 x 10 grid. */
const PATHS = {
  left: 'M6.2 2.2 3.4 5l2.8 2.8',
  right: 'M3.8 2.2 6.6 5 3.8 7.8',
  down: 'M2.4 3.8 5 6.4l2.6-2.6',
  minus: 'M2.5 5h5',
  plus: 'M2.5 5h5M5 2.5v5',
  close: 'm2.6 2.6 4.8 4.8m0-4.8L2.6 7.4',
  arrow: 'M1.5 5h7M6 2.5 8.5 5 6 7.5',
  undo: 'M3.4 1.6 1.4 3.6l2 2M1.6 3.6h4.6a2.4 2.4 0 0 1 0 4.8H4',
  redo: 'm6.6 1.6 2 2-2 2M8.4 3.6H3.8a2.4 2.4 0 0 0 0 4.8H6',
  locked: 'M2.4 4.6h5.2v4H2.4zM3.4 4.6V3.2a1.6 1.6 0 0 1 3.2 0v1.4',
  unlocked: 'M2.4 4.6h5.2v4H2.4zM3.4 4.6V2.8a1.6 1.6 0 0 1 3.1-.6',
  power: 'M5 1.4v3.4M3 2.7a3.3 3.3 0 1 0 4 0',
  leaf: 'M1.6 8.6 6 4.2M3 7.2C1.8 3.6 4.4 1.4 8.6 1.6 8.8 5.8 6.6 8.4 3 7.2z',
  moon: 'M8.5 6.1A3.7 3.7 0 0 1 3.9 1.5a3.7 3.7 0 1 0 4.6 4.6z',
  sun: 'M5 3.2a1.8 1.8 0 1 0 0 3.6 1.8 1.8 0 0 0 0-3.6zM5 .7v.8m0 7v.8M.7 5h.8m7 0h.8M2 2l.5.5m5 5 .5.5M2 8l.5-.5m5-5L8 2',
  triangle: 'M.5 7.5l2.3-5 2.2 5 2.3-5 2.2 5',
  saw: 'm.5 7.5 4.5-5v5l4.5-5v5',
  square: 'M.5 7.5v-5H5v5h4.5v-5',
  pulse: 'M.5 7.5h1.5v-5h2v5h5.5',
} as const;

export type IconName = keyof typeof PATHS;

export function Icon({ name, size = 8 }: { name: IconName; size?: number }) {
  return (
    <svg className="icon" viewBox="0 0 10 10" width={size} height={size} aria-hidden>
      <path d={PATHS[name]} />
    </svg>
  );
}
