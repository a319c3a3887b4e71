import { type KeyboardEvent, type PointerEvent, useEffect, useRef } from 'react';
import { classes } from '../controls/classes';
import { Icon } from '../controls/Icon';
import { beginDrag, declineFocus, fractionIn, stepByKey, useWheel } from '../controls/pointer';
import { slotAmountTarget, type SlotSource } from '../params';
import { cableSpan, type Oscillator, rangeText, sourceName, targetName } from '../sound/routes';
import { isBipolar, isCable, readSlot } from '../sound/slots';
import { type Cable, getSound, settleCable, useCables, watchFeed, writeSlot } from '../state';
import { tinted } from '../theme/colours';
import { clamp } from '../util/numbers';
import { setBay, unplug, useBay } from './bay';
import { colourOf } from './colours';

const AMOUNT_STEP = 0.01;

/** The bar runs from -1 to 1. */
const percentAt = (value: number) => (clamp(value, -1, 1) + 1) * 50;
const stretch = (low: number, high: number) => ({
  left: `${percentAt(low)}%`,
  width: `${percentAt(high) - percentAt(low)}%`,
});

/** How far the cables in this cable's depth jack are moving its amount. */
function DepthSwing({ cable }: { cable: Cable }) {
  const drivers = useCables(({ target, sounds }) => sounds && target === slotAmountTarget(cable.slot));
  const mark = useRef<HTMLElement>(null);
  useEffect(() => {
    if (drivers.length === 0) return;
    return watchFeed(
      (feed) => feed.slots,
      (slots) => {
        const reach = (end: 'low' | 'high') => drivers.reduce((sum, { slot }) => sum + slots[slot]![end], cable.amount);
        if (mark.current) Object.assign(mark.current.style, stretch(reach('low'), reach('high')));
      },
    );
  }, [drivers, cable.amount]);
  return drivers[0] && <i ref={mark} className="span-swing" style={tinted(colourOf(drivers[0].source))} />;
}

export function RouteLine({ source, target, text }: { source: SlotSource; target: string; text: string }) {
  return (
    <div className="route-line">
      <span className="label route-source">{sourceName(source)}</span>
      <Icon name="arrow" size={6} />
      <span className="label route-target">{target}</span>
      <span className="value">{text}</span>
    </div>
  );
}

export function CableRow({ cable, oscillator }: { cable: Cable; oscillator: Oscillator }) {
  const { slot, source, amount, sounds } = cable;
  const selected = useBay((bay) => bay.selected === slot);
  const target = targetName(cable.target, oscillator);
  const text = sounds ? rangeText(amount, isBipolar(source)) : 'silent';

  const step = (steps: number) => {
    const stepped = readSlot(getSound().values, slot).amount + steps * AMOUNT_STEP;
    writeSlot(slot, { amount: Math.round(stepped * 100) / 100 });
  };
  const wheel = useWheel((direction) => step(direction));

  const dragAmount = (press: PointerEvent<HTMLElement>) => {
    const bar = press.currentTarget;
    // A fine drag carries on from the amount; a plain one starts at the pointer.
    let wanted = press.shiftKey ? amount : fractionIn(bar, press).x * 2 - 1;
    // Whether the drag has set the amount of the cable that the slot holds now.
    let wrote = false;
    let unplugged = false;
    beginDrag(press, {
      // A new sound brings its own cable, or none, in the slot: a fine drag goes on from its amount.
      reload(at, event) {
        const cable = readSlot(getSound().values, slot);
        unplugged = !isCable(cable);
        wanted = event.shiftKey ? cable.amount : fractionIn(bar, at).x * 2 - 1;
        wrote = false;
      },
      move({ step: moved, event }) {
        if (unplugged) return;
        if (event.shiftKey) wanted = clamp(wanted, -1, 1);
        wanted += ((2 * moved.x) / bar.offsetWidth) * (event.shiftKey ? 0.1 : 1);
        writeSlot(slot, { amount: wanted });
        wrote = true;
      },
      end: () => wrote && settleCable(slot),
    });
  };

  const onKeyDown = (event: KeyboardEvent) => {
    // Here Shift makes the arrows' steps ten times larger.
    const stepped = stepByKey(event, (direction, shifted) => step(direction * (shifted ? 10 : 1)));
    if (event.key === 'Delete' || event.key === 'Backspace') unplug(slot);
    else if (!stepped) return;
    event.preventDefault();
  };

  return (
    <div
      ref={wheel}
      className={classes('cable-row', selected && 'is-selected', !sounds && 'is-silent')}
      style={tinted(colourOf(source))}
      role="slider"
      tabIndex={0}
      aria-label={`${sourceName(source)} to ${target}`}
      aria-valuemin={-1}
      aria-valuemax={1}
      aria-valuenow={Number(amount.toFixed(3))}
      aria-valuetext={text}
      data-tip="mod.bar"
      onMouseDown={declineFocus}
      onPointerDown={() => setBay({ selected: slot })}
      onKeyDown={onKeyDown}
    >
      <RouteLine source={source} target={target} text={text} />
      <div className="span-bar" onPointerDown={dragAmount}>
        <i className="span-fill" style={stretch(...cableSpan(cable))} />
        <DepthSwing cable={cable} />
        <i className="span-amount" style={{ left: `${percentAt(amount)}%` }} />
      </div>
    </div>
  );
}
