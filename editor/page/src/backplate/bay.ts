// The patch bay's view state and its gestures, by pointer and by keyboard. The cables themselves live in the slots.
import type { KeyboardEvent, PointerEvent } from 'react';
import { create } from 'zustand';
import { beginDrag, fractionIn, type Point } from '../controls/pointer';
import { getSound, unplugCable, writeCables } from '../state';
import { isCable, readSlot, readSlots, type Slot } from '../sound/slots';
import type { Tint } from '../theme/themes';
import { leastBy, wrap } from '../util/numbers';
import { type JackRef, jackName, PLATE, type PlacedJack } from './jacks';
import { fixedEnd, type Grip, patchDecision } from './patching';

const DROP_RADIUS = 15;
const FALL_MS = 1000;

interface Drag {
  readonly grip: Grip;
  /** The names of the jacks that would take the cable. */
  readonly lit: readonly string[];
  /** Where a keyboard drag began. */
  readonly start?: HTMLElement;
}

interface BayState {
  readonly list: 'cables' | 'normals';
  readonly selected: number | null;
  readonly budgetNotice: boolean;
  readonly drag: Drag | null;
  /** Where the loose end of the dragged cable is. */
  readonly hand: Point | null;
  readonly falling: { readonly cable: Slot; readonly from: Point; readonly hand: Point } | null;
  /** The stage under the pointer or the focus. */
  readonly stage: Tint | null;
}

export const useBay = create<BayState>(() => ({
  list: 'cables',
  selected: null,
  budgetNotice: false,
  drag: null,
  hand: null,
  falling: null,
  stage: null,
}));

export const setBay = useBay.setState;

export const placeOf = (jacks: readonly PlacedJack[], jack: JackRef) =>
  jacks.find((placed) => jackName(placed.jack) === jackName(jack));

export const endDrag = () => setBay({ drag: null, hand: null });

function startDrag(grip: Grip, jacks: readonly PlacedJack[], start?: HTMLElement) {
  const takes = ({ jack }: PlacedJack) => !['none', 'budget'].includes(patchDecision(grip, jack, getSound()).kind);
  setBay({ drag: { grip, start, lit: jacks.filter(takes).map(({ jack }) => jackName(jack)) }, budgetNotice: false });
}

function drop(grip: Grip, jack: JackRef) {
  const decision = patchDecision(grip, jack, getSound());
  if (decision.kind === 'budget') setBay({ budgetNotice: true });
  if ('writes' in decision) writeCables(decision.writes);
  if ('slot' in decision) setBay({ selected: decision.slot });
  if (decision.kind === 'select') setBay({ list: 'cables' });
}

export function unplug(slot: number): void {
  unplugCable(slot);
  if (useBay.getState().selected === slot) setBay({ selected: null });
}

function letFall(cable: Slot, from: Point | undefined, hand: Point) {
  unplug(cable.slot);
  if (!from) return;
  const falling = { cable, from, hand };
  setBay({ falling });
  setTimeout(() => useBay.getState().falling === falling && setBay({ falling: null }), FALL_MS);
}

export function pressGrip(press: PointerEvent<HTMLElement>, grip: Grip, jacks: readonly PlacedJack[]): void {
  const plate = press.currentTarget.closest('.backplate')!;
  const handAt = (event: { clientX: number; clientY: number }) => {
    const { x, y } = fractionIn(plate, event);
    return { x: x * PLATE.width, y: y * PLATE.height };
  };
  const distance = (placed: Point, hand: Point) => Math.hypot(placed.x - hand.x, placed.y - hand.y);
  endDrag();
  // What the hand holds on the sound shown now; nothing once a new sound has taken the lifted cable away.
  let held: Grip | null = grip;
  beginDrag(press, {
    threshold: 2,
    // A sound that loads during the drag may hold another cable in the slot, or none; the jacks it lights differ.
    reload() {
      if (held && 'cable' in held) {
        const cable = readSlot(getSound().values, held.cable.slot);
        held = isCable(cable) ? { ...held, cable } : null;
      }
      if (!useBay.getState().drag) return;
      if (held) startDrag(held, jacks);
      else endDrag();
    },
    move({ event }) {
      if (!held) return;
      if (!useBay.getState().drag) startDrag(held, jacks);
      setBay({ hand: handAt(event) });
    },
    end(moved, event) {
      endDrag();
      if (!moved || !held || event.type === 'pointercancel') return;
      const hand = handAt(event);
      const nearest = leastBy(jacks, (placed) => distance(placed, hand));
      if (nearest && distance(nearest, hand) <= DROP_RADIUS) drop(held, nearest.jack);
      else if ('cable' in held) letFall(held.cable, placeOf(jacks, fixedEnd(held)), hand);
    },
  });
}

function focusLitJack(from: HTMLElement, lit: readonly string[], direction: number, jacks: readonly PlacedJack[]) {
  const current = lit.indexOf(from.dataset.jack ?? '');
  const name = current < 0 ? lit.at(direction > 0 ? 0 : -1) : lit[wrap(current + direction, lit.length)];
  from.closest('.backplate')?.querySelector<HTMLElement>(`[data-jack="${name}"]`)?.focus();
  setBay({ hand: jacks.find(({ jack }) => jackName(jack) === name) ?? null });
}

const ARROW_DIRECTIONS: Partial<Record<string, number>> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

/** A key on a jack or a plug. */
export function keyOnGrip(event: KeyboardEvent<HTMLElement>, grip: Grip, jacks: readonly PlacedJack[]): void {
  const { key, currentTarget: element } = event;
  const { drag } = useBay.getState();
  const direction = key === 'Tab' ? (event.shiftKey ? -1 : 1) : ARROW_DIRECTIONS[key];

  if (key === 'Enter' || key === ' ') {
    if (drag) {
      endDrag();
      if ('jack' in grip) drop(drag.grip, grip.jack);
    } else if ('jack' in grip && readSlots(getSound().values).every(isCable)) {
      setBay({ budgetNotice: true });
    } else {
      startDrag(grip, jacks, element);
    }
  } else if (key === 'Escape') {
    endDrag();
    if (drag) drag.start?.focus();
    else element.blur();
  } else if (drag && direction) {
    focusLitJack(element, drag.lit, direction, jacks);
  } else {
    // Without a cable in the hand Tab walks from jack to jack instead of turning the plate.
    if (key === 'Tab') event.stopPropagation();
    return;
  }
  event.preventDefault();
}
