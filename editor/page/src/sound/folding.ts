// Older sounds keep modulation per section and imply the motion lanes' routes. Folding moves both into free slots.
import { DEFAULT_VALUES, MOD_SOURCES, type SlotSide, type Values, type Writes } from '../params';
import { clamp } from '../util/numbers';
import { hasLiveStep, LANE_TARGETS } from './lane';
import { liftedRange, rangeToSlot, SECTION_NAMES, type SectionName, SECTIONS, ZERO_LEVELS } from './sections';
import { readSlots, type Route, type SlotSettings, slotWrites } from './slots';
import { bothHeld, LANE_MEMBERS, mapSides, type PageState, type Side, type Sides } from './sound';
import type { PairIndex } from './lfo';

const SECTION_ON_ABOVE = 0.001;

export type Folding<State> =
  | { readonly ok: true; readonly state: State; readonly sides: Sides }
  | { readonly ok: false; readonly needed: number; readonly free: number };

/** One slot to fill: the same route everywhere, with an amount and offset for the live sound and for each side. */
type Placement = Record<'live' | 'A' | 'B', SlotSettings>;

/** The source that the section's source parameter names, rounded half up into the four. */
function sourceOf(name: SectionName, state: PageState | null, side: Side | null) {
  const key = SECTIONS[name].sourceKey;
  const stored = side?.[key] ?? state?.values[key] ?? DEFAULT_VALUES[key];
  return MOD_SOURCES[clamp(Math.floor(stored + 0.5), 0, MOD_SOURCES.length - 1)]!;
}

function sectionOf(name: SectionName, state: PageState | null, side: Side | null) {
  const start = side?._modStarts?.[name] ?? state?.starts[name] ?? 0;
  const end = side?._modDepths?.[name] ?? state?.depths[name] ?? 0;
  const source = sourceOf(name, state, side);
  const lifted = liftedRange(start, end);
  const on = lifted.start > SECTION_ON_ABOVE || lifted.end > SECTION_ON_ABOVE;
  return { on, source, depth: on ? rangeToSlot(source, start, end) : { amount: 0, offset: 0 } };
}

function sectionPlacements(name: SectionName, state: PageState | null, sides: Sides): Placement[] {
  const live = sectionOf(name, state, null);
  const { A, B } = mapSides((letter) => sectionOf(name, sides[letter] && state, sides[letter]));
  const firstOn = [live, A, B].find((section) => section.on);
  if (!firstOn) return [];

  const place = (source: Route['source'], side: SlotSide): Placement => {
    const route = { source, target: SECTIONS[name].target, side };
    const liveDepth = (live.on ? live : side === 'B' ? B : A).depth;
    return { live: { ...route, ...liveDepth }, A: { ...route, ...A.depth }, B: { ...route, ...B.depth } };
  };
  if (!bothHeld(sides)) return [place(firstOn.source, 'both')];
  return A.source === B.source ? [place(A.source, 'both')] : [place(A.source, 'A'), place(B.source, 'B')];
}

/** The lanes' routes, in groups that are placed whole or left out. */
function laneGroups(state: PageState, sides: Sides): Placement[][] {
  const holders = [sides.A, sides.B].filter((side) => side !== null);
  const slots = [state.values, ...holders].flatMap(readSlots);
  const routed = (source: Route['source'], targets: readonly Route['target'][]) =>
    slots.some((slot) => slot.source === source && targets.includes(slot.target));
  const inUse = (index: PairIndex) =>
    state.lanes[index].enabled ||
    hasLiveStep(state.lanes[index].steps) ||
    holders.some((side) => hasLiveStep(side[LANE_MEMBERS[index]]?.steps));
  const place = (source: Route['source'], target: Route['target'] | undefined, side: SlotSide): Placement[] => {
    const settings = target && { source, target, side, amount: 1, offset: 0 };
    return settings ? [{ live: settings, A: settings, B: settings }] : [];
  };

  const secondLane = () => {
    const [a, b] = [sides.A?._seqLane1, sides.B?._seqLane1];
    if (!a?.steps?.length || !b?.steps?.length) return place('motion 2', LANE_TARGETS[state.lanes[1].target], 'both');
    const [targetA, targetB] = [LANE_TARGETS[a.target ?? 0], LANE_TARGETS[b.target ?? 0]];
    if (targetA === targetB) return place('motion 2', targetA, 'both');
    return [...place('motion 2', targetA, 'A'), ...place('motion 2', targetB, 'B')];
  };
  return [
    inUse(1) && !routed('motion 2', LANE_TARGETS) ? secondLane() : [],
    inUse(0) && !routed('motion 1', ['ratio steps']) ? place('motion 1', 'ratio steps', 'both') : [],
  ];
}

/** Folds a preset's state with its sides, or two sides alone. Refuses when the sections need more slots than are free. */
export function allocateModCables<State extends PageState | null>(state: State, sides: Sides): Folding<State> {
  const holder: Values | null = state?.values ?? sides.A ?? sides.B;
  const free = holder ? readSlots(holder).filter((slot) => slot.source === 'none' && slot.target === 'none') : [];
  const placements = SECTION_NAMES.flatMap((name) => sectionPlacements(name, state, sides));
  if (placements.length > free.length) return { ok: false, needed: placements.length, free: free.length };

  for (const group of state && !state.motionCables ? laneGroups(state, sides) : []) {
    if (placements.length + group.length <= free.length) placements.push(...group);
  }

  const writes = (copy: keyof Placement): Writes =>
    Object.assign({}, ...placements.map((placement, i) => slotWrites(free[i]!.slot, placement[copy])));
  const folded = mapSides((letter) => {
    const side = sides[letter];
    return side && { ...side, ...writes(letter), _modDepths: ZERO_LEVELS, _modStarts: ZERO_LEVELS };
  });
  return {
    ok: true,
    sides: folded,
    state: state && {
      ...state,
      values: { ...state.values, ...writes('live') },
      starts: ZERO_LEVELS,
      depths: ZERO_LEVELS,
      motionCables: true,
      sides: folded,
    },
  };
}
