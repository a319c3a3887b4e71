import { linePath, TRAIL, useMeasuredSize } from '../../controls/drawing';
import { colourOfSource } from '../../controls/KnobModulation';
import { declineFocus } from '../../controls/pointer';
import { editLfoShape, useFaceplate } from '../../plate/faceplate';
import type { Lfo, PairIndex } from '../../sound/lfo';
import { useFeed, useLfoShape } from '../../state';
import { lerp, range, wrap } from '../../util/numbers';
import { shapeOutline, shapeValueAt } from '../shapeEditor/shapes';
import { patternFormula } from './patterns';

const WAVE_POINTS = 65;
const MARGIN = 5;
const TRAIL_SPACING = 0.014;

export const lfoColour = (index: PairIndex) => colourOfSource(index === 0 ? 'LFO1' : 'LFO2');

function Rider({
  index,
  offset,
  placeAt,
}: {
  index: PairIndex;
  offset: number;
  placeAt(phase: number): readonly [number, number];
}) {
  const phase = useFeed(({ lfoPhases }) => lfoPhases[index]) + offset;
  return [...TRAIL, { behind: 0, opacity: 1, radius: 1.25 }].map(({ behind, opacity, radius }) => {
    const [x, y] = placeAt(wrap(phase - behind * TRAIL_SPACING, 1));
    return <circle key={behind} cx={x} cy={y} r={radius * 1.5} opacity={opacity} />;
  });
}

/** One cycle of an LFO, with a dot riding at its phase. A click opens the shape editor. */
export function LfoWave({ index, lfo }: { index: PairIndex; lfo: Lfo }) {
  const shape = useLfoShape(index);
  const editing = useFaceplate(({ editedLfo }) => editedLfo === index);
  const [{ width, height }, ref] = useMeasuredSize(140, 38);
  const valueAt = shape?.drawn ? (phase: number) => shapeValueAt(shape.points, phase) : patternFormula(lfo.pattern);
  const outline = shape?.drawn
    ? shapeOutline(shape.points)
    : range(WAVE_POINTS)
        .map((point) => point / (WAVE_POINTS - 1))
        .map((x) => [x, valueAt(x)] as const);
  const place = (x: number, y: number) => [lerp(MARGIN, width - MARGIN, x), lerp(height - MARGIN, MARGIN, y)] as const;
  const path = linePath(outline.map(([x, y]) => place(x, y)));

  return (
    <button
      ref={ref}
      type="button"
      className="lfo-wave screen"
      data-tip="lfo.shape"
      aria-label={`Draw LFO ${index + 1}`}
      aria-expanded={editing}
      onMouseDown={declineFocus}
      onClick={() => editLfoShape(index)}
    >
      <svg viewBox={`0 0 ${width} ${height}`} aria-hidden>
        <path className="wave-axis" d={`M${MARGIN} ${height / 2}H${width - MARGIN}`} />
        <path className="wave-wash" d={`${path}V${height / 2}H${MARGIN}Z`} />
        <path className="wave-line" d={path} />
        {lfo.enabled && <Rider index={index} offset={lfo.phase} placeAt={(phase) => place(phase, valueAt(phase))} />}
      </svg>
    </button>
  );
}
