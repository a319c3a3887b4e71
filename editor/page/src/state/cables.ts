// The modulation cables as the faceplate shows and edits them.
import { create } from 'zustand';
import { useShallow } from 'zustand/react/shallow';
import { shallow } from 'zustand/shallow';
import { holdAroundEdit } from '../bridge';
import { isMorphExempt, MOD_SOURCES, slotAmountTarget, type Writes } from '../params';
import { LANE_TARGETS } from '../sound/lane';
import type { PairIndex } from '../sound/lfo';
import { countsAt, needsFeed, NO_DEPTH, routeAllowed, routeContext, sectionView } from '../sound/routes';
import { rangeToSlot, type SectionName, SECTIONS } from '../sound/sections';
import { EMPTY_SLOT, isCable, readSlot, readSlots, type Slot, type SlotSettings, slotWrites } from '../sound/slots';
import { bothHeld, mapSides } from '../sound/sound';
import { entriesOf } from '../util/json';
import { range, wrap } from '../util/numbers';
import { setPlain, writeValues } from './edits';
import { useFeed } from './feed';
import { getSound, useSound } from './sound';

export interface Cable extends Slot {
  /** False while the route is not possible or its source is switched off. */
  readonly sounds: boolean;
}

interface CableState {
  /** In slot order. A cable that has not changed keeps its identity. */
  readonly cables: readonly Cable[];
  /** The control that found every slot taken, until the next press. */
  readonly full: SectionName | PairIndex | null;
}

function currentCables(before: readonly Cable[]): readonly Cable[] {
  const context = routeContext(getSound().values);
  const feed = useFeed.getState();
  const cables = context.slots.filter(isCable).map((slot) => {
    const running = !needsFeed(slot.source) || !feed.modLive || feed.slots[slot.slot]!.active;
    const cable = { ...slot, sounds: running && routeAllowed(slot.source, slot.target, context) };
    return before.find((old) => shallow(old, cable)) ?? cable;
  });
  return shallow(before, cables) ? before : cables;
}

export const useCableState = create<CableState>(() => ({ cables: currentCables([]), full: null }));

export function trackCables(): void {
  const refresh = () => {
    const cables = currentCables(useCableState.getState().cables);
    if (cables !== useCableState.getState().cables) useCableState.setState({ cables });
  };
  useSound.subscribe((sound, before) => sound.values !== before.values && refresh());
  useFeed.subscribe((feed, before) => {
    if (feed.slots === before.slots) return;
    if (!before.modLive || feed.slots.some((slot, i) => slot.active !== before.slots[i]!.active)) refresh();
  });
  for (const type of ['pointerdown', 'keydown']) window.addEventListener(type, () => markFull(null), true);
}

/** The cables that pass a test; the component renders again only when one of those changes. */
export const useCables = (test: (cable: Cable) => boolean = () => true) =>
  useCableState(useShallow(({ cables }) => cables.filter(test)));

export const useFull = (control: SectionName | PairIndex) => useCableState(({ full }) => full === control);

export function markFull(full: CableState['full']): void {
  if (full !== useCableState.getState().full) useCableState.setState({ full });
}

const slots = () => readSlots(getSound().values);
const freeSlot = () => slots().find((slot) => !isCable(slot))?.slot;

function writeIntoBothSides(writes: Writes) {
  const { sides } = getSound();
  if (bothHeld(sides)) useSound.setState({ sides: mapSides((letter) => ({ ...sides[letter], ...writes })) });
}

/** One undo step. The two sides share a cable's route; only its amount and offset morph. */
export function writeCables(writes: Writes): void {
  holdAroundEdit(() => {
    writeValues(writes);
    writeIntoBothSides(Object.fromEntries(entriesOf(writes).filter(([key]) => isMorphExempt(key))));
  });
}

export const writeSlot = (slot: number, settings: Partial<SlotSettings>) => writeCables(slotWrites(slot, settings));
export const unplugCable = (slot: number) => writeSlot(slot, EMPTY_SLOT);

/** Frees the slot of a cable that has been turned down to nothing everywhere and that nothing turns up again. */
export function settleCable(slot: number): void {
  const { values, sides } = getSound();
  const copies = (bothHeld(sides) ? [values, sides.A, sides.B] : [values]).map((holder) => readSlot(holder, slot));
  const spent = copies.every(({ amount, offset }) => Math.abs(amount) < NO_DEPTH && Math.abs(offset) < NO_DEPTH);
  const driven = slots().some((other) => isCable(other) && other.target === slotAmountTarget(slot));
  if (!isCable(copies[0]!) || !spent || driven) return;
  holdAroundEdit(() => {
    unplugCable(slot);
    writeIntoBothSides(slotWrites(slot, EMPTY_SLOT));
  });
}

export function useSection(name: SectionName) {
  const cables = useCables((cable) => cable.target === SECTIONS[name].target);
  return useSound(useShallow(({ values }) => sectionView(name, values, cables)));
}

/** Sets the range of a knob's own modulation, taking a slot for it or freeing the one it had. */
export function setSectionRange(name: SectionName, start: number, end: number): void {
  const view = sectionView(name, getSound().values);
  const cleared = Math.abs(end - start) <= NO_DEPTH && Math.abs(start) <= NO_DEPTH;
  if (cleared && view.slot === undefined) return;
  const slot = view.slot ?? freeSlot();
  if (slot === undefined) return markFull(name);
  const route = view.slot === undefined && ({ target: SECTIONS[name].target, side: 'both' } as const);
  holdAroundEdit(() => {
    writeSlot(slot, { source: view.source, ...route, ...rangeToSlot(view.source, start, end) });
    if (cleared) settleCable(slot);
  });
}

/** Moves a section to the next of its four sources that no other cable brings to the same knob. */
export function stepSectionSource(name: SectionName, direction: 1 | -1): void {
  const { target, sourceKey } = SECTIONS[name];
  const view = sectionView(name, getSound().values);
  const ahead = (steps: number) => wrap(MOD_SOURCES.indexOf(view.source) + steps * direction, MOD_SOURCES.length);
  if (view.slot === undefined) return setPlain(sourceKey, ahead(1));
  const source = range(MOD_SOURCES.length - 1)
    .map((step) => MOD_SOURCES[ahead(step + 1)]!)
    .find((candidate) => !slots().some((slot) => slot.source === candidate && slot.target === target));
  if (source) writeSlot(view.slot, { source, ...rangeToSlot(source, view.start, view.end) });
}

/** Whether a cable is the one that a motion lane's own controls stand for. */
export const isLaneCable = (lane: PairIndex, slot: Slot, fader: number) =>
  countsAt(slot, fader) &&
  (lane === 0
    ? slot.source === 'motion 1' && slot.target === 'ratio steps'
    : slot.source === 'motion 2' && LANE_TARGETS.includes(slot.target));

const laneCable = (lane: PairIndex) => slots().find((slot) => isLaneCable(lane, slot, getSound().values.crossfader));

function plugLane(source: Slot['source'], target: Slot['target']): boolean {
  const slot = freeSlot();
  if (slot !== undefined) writeSlot(slot, { source, target, amount: 1, side: 'both', offset: 0 });
  return slot !== undefined;
}

/** Returns false when no slot was free, like `routeLane2`. */
export const routeLane1 = (): boolean => laneCable(0) !== undefined || plugLane('motion 1', 'ratio steps');

/** With `claimOnly` an existing cable stays where it is. */
export function routeLane2(choice: number, claimOnly = false): boolean {
  const [cable, target] = [laneCable(1), LANE_TARGETS[choice]];
  if (!cable) return target === undefined || plugLane('motion 2', target);
  if (!claimOnly) writeSlot(cable.slot, target ? { target } : EMPTY_SLOT);
  return true;
}
