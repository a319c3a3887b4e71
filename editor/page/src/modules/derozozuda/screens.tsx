import type { KeyboardEvent, MouseEvent } from 'react';
import { classes } from '../../controls/classes';
import { clickByEnter, declineFocus, keyedOrClicked } from '../../controls/pointer';
import { cents, type ScaleEntry } from '../../sound/scale';
import { pitchColour, tinted } from '../../theme/colours';
import { signed } from '../../util/numbers';
import { gardenDotRadius, gardenPlace, gridColumns, semitoneDeviation } from './layout';

export interface ScreenProps {
  entries: readonly ScaleEntry[];
  picks: readonly number[];
  size: { width: number; height: number };
  onPick(degree: number): void;
}

function degreeProps({ degree, label, ratio }: ScaleEntry, { picks, onPick }: ScreenProps) {
  return {
    role: 'checkbox',
    tabIndex: 0,
    'aria-checked': picks.includes(degree),
    'aria-label': `Degree ${label}`,
    'data-tip': 'scope.degree',
    style: tinted(pitchColour(ratio)),
    onMouseDown: declineFocus,
    onClick: (event: MouseEvent<Element>) => keyedOrClicked(event, event.currentTarget, () => onPick(degree)),
    onKeyDown: (event: KeyboardEvent) => clickByEnter(event, () => onPick(degree)),
  };
}

/** With more degrees than this, only the one under the pointer is named, in the screen's corner. */
const MOST_LABELS = 19;

export function Garden(props: ScreenProps) {
  const { entries, picks, size } = props;
  const radius = Math.min(size.width, size.height) / 2;
  const sparse = entries.length <= MOST_LABELS;
  const [unison, ...others] = entries;
  const plants = [unison!, ...others.sort((a, b) => a.ratio - b.ratio)].map((entry, k) => {
    const { x, y } = gardenPlace(k, others.length);
    const picked = picks.includes(entry.degree);
    return { entry, picked, x: x * radius, y: y * radius, dot: gardenDotRadius(k, picked) * radius };
  });

  return (
    <svg
      className={classes('garden', sparse && 'is-sparse')}
      viewBox={`${-size.width / 2} ${-size.height / 2} ${size.width} ${size.height}`}
    >
      {[0.3, 0.6, 0.9, 1.25, 1.65].map((ring) => (
        <circle key={ring} className="garden-ring" r={ring * radius} />
      ))}
      {plants.map(
        ({ entry, picked, x, y }) =>
          picked && (
            <path
              key={entry.degree}
              className="garden-stem"
              style={tinted(pitchColour(entry.ratio))}
              d={`M0 0Q${x / 2 + y * 0.3} ${y / 2 - x * 0.3} ${x} ${y}`}
            />
          ),
      )}
      {plants.map(({ entry, x, y, dot }) => (
        <g
          key={entry.degree}
          className="garden-plant"
          transform={`translate(${x} ${y})`}
          {...degreeProps(entry, props)}
        >
          <circle className="garden-halo" r={radius * (sparse ? 0.1 : 0.07)} />
          <circle className="garden-dot" r={dot} />
          <text
            x={sparse ? 0 : 8 - size.width / 2 - x}
            y={sparse ? (y < 0 ? -dot - 3 : dot + 7.5) : size.height / 2 - 8 - y}
          >
            {entry.label}
          </text>
        </g>
      ))}
    </svg>
  );
}

/** The width of a figure, in font sizes. */
const FIGURE_WIDTH = 0.58;

export function Grid(props: ScreenProps) {
  const { entries, size } = props;
  const columns = gridColumns(entries.length, size.width / size.height);
  const cell = { width: size.width / columns, height: size.height / Math.ceil(entries.length / columns) };
  const fontSize = Math.min(12, Math.max(6.5, cell.height * 0.34));
  const deviations = entries.map(({ ratio }) => semitoneDeviation(cents(ratio)));
  const tempered = deviations.every((deviation) => Math.abs(deviation) < 0.01);

  return (
    <div
      className={classes('degree-grid', fontSize < 9 && 'is-dense')}
      style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`, fontSize }}
    >
      {entries.map((entry, index) => {
        const fits = entry.label.length * fontSize * FIGURE_WIDTH <= cell.width - 5;
        const deviation = Math.round(deviations[index]!);
        return (
          <div key={entry.degree} {...degreeProps(entry, props)}>
            {fits ? entry.label : `${Math.round(cents(entry.ratio))}¢`}
            {!tempered && <small>{signed(deviation)}</small>}
          </div>
        );
      })}
    </div>
  );
}
