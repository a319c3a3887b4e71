import { useLayoutEffect, useRef, type ComponentProps } from 'react';
import { createPortal } from 'react-dom';
import { classes } from './classes';
import { boxWithin, plateScale, windowBox } from './pointer';
import './popover.css';

const GAP = 3;
const MARGIN = 4;

interface PopoverProps extends Omit<ComponentProps<'div'>, 'ref'> {
  anchor: Element;
  /** The preferred side; the opposite one is taken when there is no room. */
  side?: 'below' | 'beside';
}

/** Starts after the anchor when `length` fits there, else ends before it, and never leaves the room. */
function placeAround(start: number, end: number, length: number, room: number): number {
  return keepInside(end + GAP + length <= room - MARGIN ? end + GAP : start - GAP - length, length, room);
}

function keepInside(start: number, length: number, room: number): number {
  return Math.max(MARGIN, Math.min(start, room - MARGIN - length));
}

/** A sheet that floats over the plate next to an element and takes its tint. */
export function Popover({ anchor, side = 'below', className, ...rest }: PopoverProps) {
  const ref = useRef<HTMLDivElement>(null);
  const plate = anchor.closest<HTMLElement>('.plate');

  useLayoutEffect(() => {
    const sheet = ref.current;
    if (!sheet || !plate) return;
    const box = boxWithin(plate, anchor);
    const { offsetWidth: width, offsetHeight: height } = sheet;
    // A single module is lower than its window, and its sheets may hang below it.
    const roomBelow = (window.innerHeight - windowBox(plate).top) / plateScale();
    const below = side === 'below';
    const left = below
      ? keepInside(box.left, width, plate.offsetWidth)
      : placeAround(box.left, box.right, width, plate.offsetWidth);
    const top = below ? placeAround(box.top, box.bottom, height, roomBelow) : keepInside(box.top, height, roomBelow);
    sheet.style.left = `${left}px`;
    sheet.style.top = `${top}px`;
    sheet.style.setProperty('--tint', getComputedStyle(anchor).getPropertyValue('--tint'));
  });

  return plate && createPortal(<div ref={ref} className={classes('popover', className)} {...rest} />, plate);
}
