// What dropping a cable on a jack does.
import {
  choiceOf,
  EXPR_TARGETS,
  plainOf,
  SLOT_SOURCES,
  SLOT_TARGETS,
  type SlotSource,
  type SlotTarget,
  type Writes,
} from '../params';
import { MORPH_TARGET } from '../sound/lane';
import { farSide, isFaderAtEnd, nearSide } from '../sound/morph';
import { drivenSlot, NO_DEPTH, oscillatorOf, rangeText, routeAllowed, routeContext, targetName } from '../sound/routes';
import { EMPTY_SLOT, isCable, readSlot, type Route, sameRoute, type Slot, slotWrites } from '../sound/slots';
import { bothHeld, type Sound } from '../sound/sound';
import { oneOf } from '../util/json';
import type { JackRef } from './jacks';

const NEW_CABLE_AMOUNT = 0.25;

/** A drag starts at a jack with a new cable, or at one end of a cable that is plugged in. */
export type Grip = { readonly jack: JackRef } | { readonly cable: Slot; readonly end: JackRef['kind'] };

export type Decision =
  | { readonly kind: 'none' | 'stay' | 'budget' }
  | { readonly kind: 'select'; readonly slot: number }
  | { readonly kind: 'plug' | 'move' | 'swap'; readonly slot: number; readonly writes: Writes };

type Patch = Pick<Sound, 'values' | 'sides'>;

/** The end of the cable that stays where it is. */
export function fixedEnd(grip: Grip): JackRef {
  if ('jack' in grip) return grip.jack;
  return grip.end === 'out' ? { kind: 'in', target: grip.cable.target } : { kind: 'out', source: grip.cable.source };
}

function routeBetween(a: JackRef, b: JackRef): Route | undefined {
  if (a.kind === 'out' && b.kind === 'in') return { source: a.source, target: b.target };
  return a.kind === 'in' && b.kind === 'out' ? routeBetween(b, a) : undefined;
}

/** A slot whose amount is left over in a side would sound there at once, so a clean one comes first. */
function freeSlot(slots: readonly Slot[], { sides }: Patch): number | undefined {
  const free = slots.filter((slot) => !isCable(slot)).map(({ slot }) => slot);
  const clean = (slot: number) =>
    bothHeld(sides) && [sides.A, sides.B].every((side) => readSlot(side, slot).amount === 0);
  return free.find(clean) ?? free[0];
}

/** With the fader at an end, moving a cable that the far side also uses must leave that side's sound alone. */
function swapForNearSide(
  cable: Slot,
  route: Route,
  twin: Slot | undefined,
  slots: readonly Slot[],
  patch: Patch,
): Decision | undefined {
  const { sides } = patch;
  const fader = patch.values.crossfader;
  if (!bothHeld(sides) || !isFaderAtEnd(fader)) return undefined;
  const [near, far] = [sides[nearSide(fader)], sides[farSide(fader)]];
  const amount = readSlot(near, cable.slot).amount;
  const farUses = readSlot(far, cable.slot).amount !== 0;
  const release = slotWrites(cable.slot, farUses ? { amount: 0 } : EMPTY_SLOT);

  if (twin) {
    if (readSlot(near, twin.slot).amount !== 0) return undefined;
    return { kind: 'swap', slot: twin.slot, writes: { ...slotWrites(twin.slot, { amount }), ...release } };
  }
  if (amount === 0 || !farUses) return undefined;
  const slot = freeSlot(slots, patch);
  if (slot === undefined) return { kind: 'budget' };
  return { kind: 'swap', slot, writes: { ...slotWrites(slot, { ...EMPTY_SLOT, ...route, amount }), ...release } };
}

export function patchDecision(grip: Grip, jack: JackRef, patch: Patch): Decision {
  const cable = 'cable' in grip ? grip.cable : undefined;
  const route = routeBetween(fixedEnd(grip), jack);
  const context = { ...routeContext(patch.values), expression: true, offer: true };
  if (!route || !isCable(route) || !routeAllowed(route.source, route.target, context)) return { kind: 'none' };
  const twin = context.slots.find((slot) => slot.slot !== cable?.slot && sameRoute(slot, route));

  if (cable) {
    if (sameRoute(cable, route)) return { kind: 'stay' };
    if (drivenSlot(route.target) === cable.slot) return { kind: 'none' };
    const swap = swapForNearSide(cable, route, twin, context.slots, patch);
    return (
      swap ?? (twin ? { kind: 'none' } : { kind: 'move', slot: cable.slot, writes: slotWrites(cable.slot, route) })
    );
  }
  const slot = freeSlot(context.slots, patch);
  if (slot === undefined) return { kind: 'budget' };
  if (twin) return { kind: 'select', slot: twin.slot };
  return { kind: 'plug', slot, writes: slotWrites(slot, { ...EMPTY_SLOT, ...route, amount: NEW_CABLE_AMOUNT }) };
}

/** A route that works without a cable. */
export interface Normal {
  readonly source: SlotSource;
  /** Undefined where the destination has no jack. */
  readonly target: SlotTarget | undefined;
  readonly name: string;
  readonly text: string;
  readonly sounds: boolean;
}

export function normalRoutes({ values, lanes }: Pick<Sound, 'values' | 'lanes'>): Normal[] {
  const normals: Normal[] = [];
  if (lanes[1].enabled && lanes[1].target === MORPH_TARGET)
    normals.push({
      source: 'motion 2',
      target: undefined,
      name: 'MORPH',
      text: `${lanes[1].stepCount} steps`,
      sounds: true,
    });
  for (const source of ['pressure', 'slide'] as const) {
    const destination = EXPR_TARGETS[choiceOf(values, `${source}Target`)] ?? 'none';
    const depth = plainOf(values, `${source}Depth`);
    if (destination === 'none' || Math.abs(depth) < NO_DEPTH) continue;
    const target = oneOf(destination, SLOT_TARGETS);
    const name = target ? targetName(target, oscillatorOf(values)) : destination.toUpperCase();
    normals.push({ source, target, name, text: rangeText(depth, false), sounds: choiceOf(values, 'expression') === 1 });
  }
  const order = ({ target }: Normal) => (target ? SLOT_TARGETS.indexOf(target) : SLOT_TARGETS.length);
  return normals.sort((a, b) => order(a) - order(b) || SLOT_SOURCES.indexOf(a.source) - SLOT_SOURCES.indexOf(b.source));
}
