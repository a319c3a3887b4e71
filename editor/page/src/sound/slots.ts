// The sixteen modulation slots, read from and written to the page's values.
import {
  choiceOf,
  plainOf,
  plainToControl,
  SLOT_COUNT,
  SLOT_SIDES,
  SLOT_SOURCES,
  SLOT_TARGETS,
  type SlotField,
  slotKey,
  type SlotSide,
  type SlotSource,
  type SlotTarget,
  type Values,
  type Writes,
} from '../params';
import { range } from '../util/numbers';

export interface Route {
  readonly source: SlotSource;
  readonly target: SlotTarget;
}

export interface SlotSettings extends Route {
  readonly amount: number;
  readonly side: SlotSide;
  readonly offset: number;
}

export interface Slot extends SlotSettings {
  /** From 0. */
  readonly slot: number;
}

export const EMPTY_SLOT: SlotSettings = { source: 'none', target: 'none', amount: 0, side: 'both', offset: 0 };

const BIPOLAR_SOURCES: readonly SlotSource[] = ['LFO1', 'LFO2', 'slide', 'motion 1', 'motion 2', 'key', 'random'];

export const isBipolar = (source: SlotSource) => BIPOLAR_SOURCES.includes(source);
export const isCable = (slot: Route) => slot.source !== 'none' && slot.target !== 'none';
export const sameRoute = (a: Route, b: Route) => a.source === b.source && a.target === b.target;

export const readSlot = (values: Values, slot: number): Slot => ({
  slot,
  source: SLOT_SOURCES[choiceOf(values, slotKey(slot, 'Source'))] ?? 'none',
  target: SLOT_TARGETS[choiceOf(values, slotKey(slot, 'Target'))] ?? 'none',
  amount: plainOf(values, slotKey(slot, 'Amount')),
  side: SLOT_SIDES[choiceOf(values, slotKey(slot, 'Side'))] ?? 'both',
  offset: plainOf(values, slotKey(slot, 'Offset')),
});

export const readSlots = (values: Values): Slot[] => range(SLOT_COUNT).map((slot) => readSlot(values, slot));

export function slotWrites(slot: number, settings: Partial<SlotSettings>): Writes {
  const writes: Writes = {};
  const write = (field: SlotField, plain: number | undefined) => {
    if (plain !== undefined) writes[slotKey(slot, field)] = plainToControl(slotKey(slot, field), plain);
  };
  write('Source', settings.source && SLOT_SOURCES.indexOf(settings.source));
  write('Target', settings.target && SLOT_TARGETS.indexOf(settings.target));
  write('Amount', settings.amount);
  write('Side', settings.side && SLOT_SIDES.indexOf(settings.side));
  write('Offset', settings.offset);
  return writes;
}
