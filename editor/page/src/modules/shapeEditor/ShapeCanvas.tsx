import type { MouseEvent, PointerEvent } from 'react';
import { linePath, useMeasuredSize } from '../../controls/drawing';
import { beginDrag, fractionIn, useLatest } from '../../controls/pointer';
import { useGlide } from '../../controls/useGlide';
import type { PairIndex } from '../../sound/lfo';
import { isPatchUnanswered, shapesSentSinceLoad, useFeed, useSound } from '../../state';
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

type Edit = (from: Points, index: number, begun: Place, place: Place, event: globalThis.PointerEvent) => Points;
/** The index in the shape of a sound that loaded during a drag at which the drag goes on, or null for none. */
type Regain = (loaded: Points, from: Points, index: number) => number | null;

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
  onEdit(points: Points, gesture: Gesture, name?: string): void;
  /** The shape that the plug-in holds at this moment, which a drag's preview hides. */
  heldShape(): { points: Points; name: string };
}

export function ShapeCanvas(props: ShapeCanvasProps) {
  const { lfo, points, otherPoints, selected, grid, onSelect, onEdit } = props;
  const [size, ref] = useMeasuredSize(213, 79);
  const latest = useLatest(props);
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

    /**
     * Follows the pointer with `edit`, which gives the points for a place from the points that the drag works on, the
     * index it works at and the place where it began. A sound that loads during the drag ends that edit: once the page
     * holds the new sound's shape, the rest of the drag is an edit of its own on that shape, at the index that `regain`
     * gives there, as though it had begun where the pointer was when the sound loaded; or nothing where it gives none.
     */
    function follow(start: Points, index: number, edit: Edit, regain: Regain) {
      let drag = { from: start, index, begun: pressed };
      let latestPoints = start;
      let editing = true;
      let waiting = false;
      let loadedAt = pressed;
      let gesture: Gesture = 'move';
      let name: string | undefined;
      onEdit(start, 'begin');
      beginDrag(press, {
        reload(at) {
          editing = false;
          waiting = true;
          loadedAt = placeOf(frame, at);
        },
        move({ event }) {
          const place = placeOf(frame, event);
          if (waiting) {
            if (!shapesSentSinceLoad() || isPatchUnanswered()) return;
            waiting = false;
            const held = latest.current.heldShape();
            const regained = regain(held.points, drag.from, drag.index);
            if (regained === null) return;
            drag = { from: held.points, index: regained, begun: loadedAt };
            name = held.name;
            editing = true;
            gesture = 'begin';
            latest.current.onSelect(regained);
          }
          if (!editing) return;
          latestPoints = edit(drag.from, drag.index, drag.begun, place, event);
          latest.current.onEdit(latestPoints, gesture, name);
          gesture = 'move';
        },
        end: () => editing && latest.current.onEdit(latestPoints, 'end', name),
      });
    }

    if (hitsHandle(points, selected, pressed, size))
      return follow(
        points,
        selected,
        (from, index, begun, place) => bendSegment(from, index, (place[1] - begun[1]) * size.height),
        (loaded, _, index) => (index < loaded.length - 1 ? index : null),
      );
    const hit = hitPoint(points, pressed, size);
    const taken = hit >= 0 ? { points, index: hit } : insertPoint(points, pressed, gridFor(press));
    if (!taken) return;
    onSelect(taken.index);
    follow(
      taken.points,
      taken.index,
      (from, index, _, place, event) => movePoint(from, index, place, gridFor(event)),
      // The ends stay the ends; a point between them goes on as the new shape's point at its index, if that is one.
      (loaded, from, index) =>
        index === 0 ? 0 : index === from.length - 1 ? loaded.length - 1 : index < loaded.length - 1 ? index : null,
    );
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
