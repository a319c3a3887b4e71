import { useState, type PointerEvent } from 'react';
import { clamp, range } from '../util/numbers';
import { classes } from './classes';
import { beginDrag, fractionIn, useLatest } from './pointer';
import { useSlider } from './slider';
import './ladder.css';

const RUNGS = 8;

interface LadderProps {
  label: string;
  tip: string;
  count: number;
  onChange(count: number): void;
  look: 'dots' | 'ticks';
  dimmed?: boolean;
}

/** A count from one to eight, set by pointing at its place. Hovering shows what a press would set. */
export function Ladder({ label, tip, count, onChange, look, dimmed }: LadderProps) {
  const [hovered, setHovered] = useState<number | null>(null);
  const change = useLatest((next: number) => next !== count && onChange(next));
  const slider = useSlider({
    label,
    tip,
    value: count,
    text: String(count),
    horizontal: true,
    onChange,
    onStep: (direction) => change.current(clamp(count + direction, 1, RUNGS)),
  });
  const countAt = (element: Element, event: { clientX: number; clientY: number }) =>
    clamp(Math.floor(fractionIn(element, event).x * RUNGS) + 1, 1, RUNGS);
  const onPress = (press: PointerEvent) => {
    if (press.button !== 0) return;
    const element = press.currentTarget;
    change.current(countAt(element, press));
    beginDrag(press, { move: ({ event }) => change.current(countAt(element, event)) });
  };

  return (
    <div className={classes('ladder', `ladder-${look}`, dimmed && 'is-dimmed')}>
      <div
        {...slider}
        aria-valuemin={1}
        aria-valuemax={RUNGS}
        onPointerDown={onPress}
        onPointerMove={(event) => setHovered(countAt(event.currentTarget, event))}
        onPointerLeave={() => setHovered(null)}
      >
        {range(RUNGS).map((rung) => (
          <i key={rung} className={classes(rung < count && 'is-on', rung + 1 === hovered && 'is-hovered')} />
        ))}
      </div>
      <span className="value">{hovered ?? count}</span>
    </div>
  );
}
