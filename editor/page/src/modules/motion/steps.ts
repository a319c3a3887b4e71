// What the pointer does to a lane's steps.
import { type Lane, STEP_OFF_BELOW } from '../../sound/lane';
import type { RatioGuide } from '../../sound/scale';
import { clamp, clampUnit, leastBy, lerp, signed } from '../../util/numbers';

const LOWEST_TOUCHED = 0.02;
const GUIDE_REACH = 0.04;

export type StepLane = Pick<Lane, 'steps' | 'ties' | 'rankEncoded' | 'snapEnabled'>;
type Guides = readonly RatioGuide[];

export const isOff = (value: number) => value < STEP_OFF_BELOW;

/** A single guide would leave nothing to choose, so such a lane is drawn freehand. */
export const isBanded = (guides: Guides) => guides.length > 1;

/** Which of `count` equal parts a fraction falls in. */
export const partAt = (fraction: number, count: number) => clamp(Math.floor(fraction * count), 0, count - 1);

const bandCentre = (band: number, guides: Guides) => (band + 0.5) / guides.length;
const nearestGuide = (value: number, guides: Guides) => leastBy(guides, ({ position }) => Math.abs(position - value));

function guideWithinReach(value: number, guides: Guides): RatioGuide | undefined {
  const guide = nearestGuide(value, guides);
  return guide && Math.abs(guide.position - value) <= GUIDE_REACH ? guide : undefined;
}

/** Steps hold either their band or, before the lane was first painted in bands, a position of the Ratio knob. */
export const bandOf = (value: number, lane: StepLane, guides: Guides) =>
  lane.rankEncoded ? partAt(value, guides.length) : guides.indexOf(nearestGuide(value, guides)!);

export const guideAt = (value: number, lane: StepLane, guides: Guides) => guides[bandOf(value, lane, guides)];

/** The guide that a step stands on, if any. */
export function guideOf(value: number, lane: StepLane, guides: Guides): RatioGuide | undefined {
  if (isOff(value)) return undefined;
  return lane.rankEncoded ? guides[partAt(value, guides.length)] : guideWithinReach(value, guides);
}

/** Sets the steps from `first` to `last`, in either order, to the pointer's height (0 at the bottom, 1 at the top). */
export function paintSteps(lane: StepLane, guides: Guides, first: number, last: number, height: number) {
  const crossed = (step: number) => step >= Math.min(first, last) && step <= Math.max(first, last);
  if (isBanded(guides)) {
    const painted = bandCentre(partAt(height, guides.length), guides);
    const encoded = (value: number) =>
      lane.rankEncoded || isOff(value) ? value : bandCentre(bandOf(value, lane, guides), guides);
    return { steps: lane.steps.map((value, step) => (crossed(step) ? painted : encoded(value))), rankEncoded: true };
  }
  const level = clampUnit(height);
  const painted = Math.max(
    LOWEST_TOUCHED,
    (lane.snapEnabled ? guideWithinReach(level, guides)?.position : undefined) ?? level,
  );
  return { steps: lane.steps.map((value, step) => (crossed(step) ? painted : value)) };
}

export const tieStep = (lane: StepLane, step: number, tied: boolean) => ({
  ties: lane.ties.with(step, tied && !isOff(lane.steps[step]!)),
});

/** Switches a step off, or on at the middle, judging by the value it had before the double click began. */
export function toggleStep(lane: StepLane, step: number, valueBefore: number) {
  if (isOff(valueBefore)) return { steps: lane.steps.with(step, 0.5) };
  return { steps: lane.steps.with(step, 0), ties: lane.ties.with(step, false) };
}

export function stepReadout(value: number, lane: StepLane, guides: Guides, bipolar: boolean): string {
  if (isOff(value)) return '·';
  if (isBanded(guides)) return guideAt(value, lane, guides)!.label;
  if (!bipolar) return String(Math.round(value * 100));
  const swing = Math.round((value - 0.5) * 200);
  return Math.abs(swing) < 2 ? '·' : signed(swing);
}

/** A step between the two morph sides: as the engine reports it, or else their plain blend. */
export const morphedStepValue = (a: number, b: number, fader: number, reported: number | undefined) =>
  isOff(a) && isOff(b) ? 0 : (reported ?? lerp(a, b, fader));
