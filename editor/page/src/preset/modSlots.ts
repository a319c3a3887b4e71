// The "mod" member: the one part of a preset whose faults refuse the file, since a guess would wire the wrong sound.
import { SLOT_COUNT, SLOT_SIDES, SLOT_SOURCES, SLOT_TARGETS, type Values, type Writes } from '../params';
import { isBipolar, readSlots, slotWrites } from '../sound/slots';
import { isIntegerIn, isNumber, isObject, oneOf } from '../util/json';

export type SlotCheck = { readonly ok: true; readonly values: Writes } | { readonly ok: false; readonly path: string };

export function checkModSlots(mod: unknown): SlotCheck {
  const values: Writes = {};
  if (mod === undefined || mod === null) return { ok: true, values };
  if (!Array.isArray(mod)) return { ok: false, path: 'mod' };

  const used = new Set<number>();
  for (const [index, element] of (mod as unknown[]).entries()) {
    const refuse = (member: string): SlotCheck => ({ ok: false, path: `mod[${index}]${member}` });
    if (!isObject(element)) return refuse('');
    const { slot, amount, way = 'two-way', side: sideName = 'both', offset = 0 } = element;
    const source = oneOf(element.source, SLOT_SOURCES);
    const target = oneOf(element.target, SLOT_TARGETS);
    const side = oneOf(sideName, SLOT_SIDES);
    if (!isIntegerIn(slot, 1, SLOT_COUNT)) return refuse('.slot');
    if (used.has(slot)) return refuse(`.slot ${slot} twice`);
    if (!source) return refuse('.source');
    if (!target) return refuse('.target');
    if (!isNumber(amount)) return refuse('.amount');
    if (way !== 'two-way' && way !== 'one-way') return refuse('.way');
    if (!side) return refuse('.side');
    if (!isNumber(offset)) return refuse('.offset');
    used.add(slot);

    // A one-way cable from a source that swings both ways is half the swing, lifted by the other half.
    const lift = way === 'one-way' && isBipolar(source) ? amount / 2 : 0;
    Object.assign(values, slotWrites(slot - 1, { source, target, side, amount: amount - lift, offset: offset + lift }));
  }
  return { ok: true, values };
}

const nineDecimals = (value: number) => Number(value.toFixed(9)) || 0;

export function writeModSlots(values: Values) {
  const used = readSlots(values)
    .map(({ slot, source, target, amount, side, offset }) => ({
      slot: slot + 1,
      source,
      target,
      amount: nineDecimals(amount),
      side: side === 'both' ? undefined : side,
      offset: nineDecimals(offset) || undefined,
    }))
    .filter((slot) => slot.source !== 'none' || slot.target !== 'none' || slot.amount || slot.side || slot.offset);
  return used.length > 0 ? used : undefined;
}
