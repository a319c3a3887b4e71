import type { MouseEvent, PointerEvent } from 'react';
import { linePath, useMeasuredSize } from '../../controls/drawing';
import { beginDrag, fractionIn } from '../../controls/pointer';
import { useGlide } from '../../controls/useGlide';
import type { PairIndex } from '../../sound/lfo';
import { useFeed, useSound } from '../../state';
import { tinted } from '../../theme/colours';
import { range, wrap } from '../../util/numbers';
import { lfoColour } from '../lfos/LfoWave';
import {
  bendSegment,
  type CanvasSize,
  handlePlace,
  hitPoint,
  hitsHandle,
  insertPoint,
  movePoint,
  type Place,
  removePoint,
} from './editing';
import { type Points, shapeOutline, shapeValueAt } from './shapes';

export type Gesture = 'begin' | 'move' | 'end';

/** A shown phase that moves by more than this has wrapped or restarted. */
export const PHASE_JUMP = 0.25;

const COLUMNS_WITHOUT_GRID = 4;

const onCanvas = ([x, y]: Place, { width, height }: CanvasSize) => [x * width, (1 - y) * height] as const;
const outlinePath = (points: Points, size: CanvasSize) =>
  linePath(shapeOutline(points).map((place) => onCanvas(place, size)));

function Playhead({ lfo, points, size }: { lfo: PairIndex; points: Points; size: CanvasSize }) {
  const offset = useSound(({ lfos }) => lfos[lfo].phase);
  const phase = useGlide(wrap(useFeed(({ lfoPhases }) => lfoPhases[lfo]) + offset, 1), PHASE_JUMP);
  const [x, y] = onCanvas([phase, shapeValueAt(points, phase)], size);
  return (
    <g className="shape-playhead">
      <path d={`M${x} 0V${size.height}`} />
      <circle cx={x} cy={y} r={1.5} />
    </g>
  );
}

interface ShapeCanvasProps {
  lfo: PairIndex;
  points: Points;
  otherPoints: Points;
  selected: number;
  grid: number;
  onSelect(index: number): void;
  onEdit(points: Points, gesture: Gesture): void;
}

export function ShapeCanvas({ lfo, points, otherPoints, selected, grid, onSelect, onEdit }: ShapeCanvasProps) {
  const [size, ref] = useMeasuredSize(213, 79);
  const otherLfo = lfo === 0 ? 1 : 0;

  // The frame takes the presses, so that points on the canvas's edge can be reached from outside.
  function placeOf(frame: Element, event: { clientX: number; clientY: number }): Place {
    const { x, y } = fractionIn(frame.firstElementChild!, event);
    return [x, 1 - y];
  }

  function onPress(press: PointerEvent) {
    if (press.button !== 0) return;
    const frame = press.currentTarget;
    const pressed = placeOf(frame, press);
    const gridFor = ({ altKey }: { altKey: boolean }) => (altKey ? 0 : grid);

    function follow(start: Points, edit: (place: Place, event: globalThis.PointerEvent) => Points) {
      let latest = start;
      onEdit(start, 'begin');
      beginDrag(press, {
        move: ({ event }) => onEdit((latest = edit(placeOf(frame, event), event)), 'move'),
        end: () => onEdit(latest, 'end'),
      });
    }

    if (hitsHandle(points, selected, pressed, size))
      return follow(points, (place) => bendSegment(points, selected, (place[1] - pressed[1]) * size.height));
    const hit = hitPoint(points, pressed, size);
    const taken = hit >= 0 ? { points, index: hit } : insertPoint(points, pressed, gridFor(press));
    if (!taken) return;
    onSelect(taken.index);
    follow(taken.points, (place, event) => movePoint(taken.points, taken.index, place, gridFor(event)));
  }

  function onDoubleClick(event: MouseEvent) {
    const hit = hitPoint(points, placeOf(event.currentTarget, event), size);
    const remaining = removePoint(points, hit);
    if (!remaining) return;
    onSelect(hit - 1);
    onEdit(remaining, 'end');
  }

  const columns = grid || COLUMNS_WITHOUT_GRID;
  const gridLines = [
    ...range(columns + 1).map((column) => `M${(column / columns) * size.width} 0V${size.height}`),
    ...[1, 2, 3].map((quarter) => `M0 ${(quarter / 4) * size.height}H${size.width}`),
  ];
  const handle = handlePlace(points, selected);
  const dot = (place: Place) => {
    const [cx, cy] = onCanvas(place, size);
    return { cx, cy };
  };
  const path = outlinePath(points, size);

  return (
    <div
      className="shape-canvas screen"
      role="img"
      aria-label={`Shape of LFO ${lfo + 1}, ${points.length} points`}
      data-tip="lfo.editor.canvas"
      onPointerDown={onPress}
      onDoubleClick={onDoubleClick}
    >
      <div ref={ref}>
        <svg viewBox={`0 0 ${size.width} ${size.height}`} preserveAspectRatio="none">
          <path className="wave-axis" d={gridLines.join('')} />
          <g className="shape-other" style={tinted(lfoColour(otherLfo))}>
            <path className="wave-line" d={outlinePath(otherPoints, size)} />
            <Playhead lfo={otherLfo} points={otherPoints} size={size} />
          </g>
          <path className="wave-wash" d={`${path}V${size.height}H0Z`} />
          <path className="wave-line" d={path} />
          <Playhead lfo={lfo} points={points} size={size} />
          {points.map((point, index) => (
            <circle
              key={index}
              className={index === selected ? 'shape-point is-selected' : 'shape-point'}
              r={index === selected ? 2.8 : 1.8}
              {...dot(point)}
            />
          ))}
          {handle && <circle className="shape-handle" r={2.2} {...dot(handle)} />}
        </svg>
      </div>
    </div>
  );
}
