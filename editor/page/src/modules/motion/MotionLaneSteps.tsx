import { type MouseEvent, type PointerEvent, type ReactNode, useRef, useState } from 'react';
import { percent } from '../../controls/Bar';
import { classes } from '../../controls/classes';
import { beginDrag, fractionIn, useLatest } from '../../controls/pointer';
import { MAX_STEPS } from '../../params';
import type { Lane } from '../../sound/lane';
import type { RatioGuide } from '../../sound/scale';
import { pitchColour, tinted } from '../../theme/colours';
import { clamp } from '../../util/numbers';
import { bandOf, guideOf, isBanded, isOff, paintSteps, partAt, stepReadout, tieStep, toggleStep } from './steps';

/** The editor's own units. */
const WIDTH = 240;
const HEIGHT = 40;
const HANDLE_GUARD = 8;
const DOUBLE_CLICK_MS = 400;

interface MotionLaneStepsProps {
  name: string;
  lane: Lane;
  /** The levels to draw, which differ from the lane's own while the morph blends them. */
  shown: readonly number[];
  morphed: boolean;
  bipolar: boolean;
  guides: readonly RatioGuide[];
  onEdit(changes: Partial<Lane>): void;
  /** The playhead. */
  children: ReactNode;
}

function Ties({ lane, heights }: { lane: Lane; heights: readonly number[] }) {
  const width = WIDTH / heights.length;
  const y = (step: number) => HEIGHT * (1 - heights[step % heights.length]!);
  const arc = (step: number, shift = 0) => {
    const x = (step + 0.5) * width + shift;
    const top = Math.max(-3, Math.min(y(step), y(step + 1)) - 9);
    return `M${x} ${y(step)}C${x + width * 0.2} ${top} ${x + width * 0.8} ${top} ${x + width} ${y(step + 1)}`;
  };
  // The last step's arc leaves at the right and comes in again at the left.
  const path = heights.map((_, step) =>
    lane.ties[step] ? arc(step) + (step === heights.length - 1 ? arc(step, -WIDTH) : '') : '',
  );
  return (
    <svg className="lane-ties" viewBox={`0 0 ${WIDTH} ${HEIGHT}`} preserveAspectRatio="none" aria-hidden>
      <path d={path.join('')} />
    </svg>
  );
}

/** Painting, tying and switching the steps, and dragging their number. `touch` is the step whose value is shown. */
function useStepGestures(
  lane: Lane,
  count: number,
  guides: readonly RatioGuide[],
  onEdit: MotionLaneStepsProps['onEdit'],
) {
  const latest = useLatest(lane);
  // The picks that steps snap to, which a sound loaded during a stroke brings with it.
  const latestGuides = useLatest(guides);
  const firstClick = useRef({ step: -1, value: 0, time: -Infinity });
  const [touch, setTouch] = useState<{ step: number; held: boolean } | null>(null);

  function locate(element: Element, event: { clientX: number; clientY: number }) {
    const { x, y } = fractionIn(element, event);
    return { step: partAt(x, count), height: 1 - y, editable: count > 0 && x < 1 - HANDLE_GUARD / WIDTH };
  }

  function onPress(press: PointerEvent) {
    const element = press.currentTarget;
    const start = locate(element, press);
    if (press.button !== 0 || !start.editable) return;
    let last = start.step;

    if (press.shiftKey) {
      onEdit(tieStep(lane, last, !lane.ties[last]));
      return beginDrag(press, {
        owner: latest,
        move({ event }) {
          const { step } = locate(element, event);
          if (step !== last) onEdit(tieStep(latest.current, (last = step), true));
        },
      });
    }

    if (firstClick.current.step !== last || press.timeStamp - firstClick.current.time >= DOUBLE_CLICK_MS)
      firstClick.current = { step: last, value: lane.steps[last] ?? 0, time: press.timeStamp };
    const paint = ({ step, height }: typeof start) => {
      // The step that the pointer has just left keeps the level it was given.
      onEdit(paintSteps(latest.current, latestGuides.current, last + Math.sign(step - last), step, height));
      setTouch({ step: (last = step), held: true });
    };
    paint(start);
    beginDrag(press, {
      owner: latest,
      move: ({ event }) => paint(locate(element, event)),
      end: () => setTouch({ step: last, held: false }),
    });
  }

  function onDoubleClick(event: MouseEvent) {
    const { step, editable } = locate(event.currentTarget, event);
    if (!editable || event.shiftKey) return;
    onEdit(toggleStep(lane, step, firstClick.current.step === step ? firstClick.current.value : lane.steps[step]!));
  }

  function onHandlePress(press: PointerEvent) {
    const steps = press.currentTarget.previousElementSibling!;
    let from = { count, x: fractionIn(steps, press).x };
    beginDrag(press, {
      owner: latest,
      // A sound that loads during the drag brings its own number of steps, which the drag goes on from.
      reload: (at) => (from = { count: latest.current.stepCount, x: fractionIn(steps, at).x }),
      move({ event }) {
        const stepCount = clamp(
          from.count + Math.round((fractionIn(steps, event).x - from.x) * Math.max(1, from.count)),
          1,
          MAX_STEPS,
        );
        if (stepCount !== latest.current.stepCount) onEdit({ stepCount });
      },
    });
  }

  return { touch, onPress, onDoubleClick, onHandlePress };
}

export function MotionLaneSteps({
  name,
  lane,
  shown,
  morphed,
  bipolar,
  guides,
  onEdit,
  children,
}: MotionLaneStepsProps) {
  const count = shown.length;
  const { touch, onPress, onDoubleClick, onHandlePress } = useStepGestures(lane, count, guides, onEdit);
  const banded = isBanded(guides);
  const holdsBands = banded && lane.rankEncoded;
  const floor = bipolar ? 0.5 : 0;
  const heights = shown.map((value) =>
    isOff(value) ? floor : holdsBands ? (bandOf(value, lane, guides) + 0.5) / guides.length : value,
  );

  return (
    <div className={classes('lane-editor screen', morphed && 'is-morphed')}>
      <div
        className="lane-steps"
        role="group"
        aria-label={`${name} steps`}
        data-tip={morphed ? 'seq.lane.morph' : 'seq.lane'}
        onPointerDown={onPress}
        onDoubleClick={onDoubleClick}
      >
        {banded &&
          guides.slice(1).map((_, band) => <hr key={band} style={{ bottom: percent((band + 1) / guides.length) }} />)}
        {bipolar && <hr className="lane-centre" style={{ bottom: '50%' }} />}
        {children}
        {shown.map((value, step) => {
          const height = heights[step]!;
          const guide = guideOf(value, lane, guides);
          const text = stepReadout(value, lane, guides, bipolar);
          return (
            <div
              key={step}
              className="lane-step"
              role="meter"
              aria-label={`${name} step ${step + 1}`}
              aria-valuemax={1}
              aria-valuenow={value}
              aria-valuetext={isOff(value) ? 'off' : text}
              style={guide && tinted(pitchColour(guide.ratio))}
            >
              {!isOff(value) && (
                <i
                  className={classes(height < floor && 'is-below')}
                  style={{ bottom: percent(Math.min(height, floor)), height: percent(Math.abs(height - floor)) }}
                />
              )}
              {touch?.step === step && <output className={classes(!touch.held && 'is-released')}>{text}</output>}
            </div>
          );
        })}
        <Ties lane={lane} heights={heights} />
      </div>
      {count === lane.stepCount && <div className="lane-handle" data-tip="seq.steps" onPointerDown={onHandlePress} />}
    </div>
  );
}
