// How a cable hangs between two points.
import type { Point } from '../controls/pointer';
import { PLATE } from './jacks';

/** From the middle of a jack to where the cable leaves its plug. */
export const PLUG_LENGTH = 15;

const FAN_DEGREES = [0, 36, -72, -108, -36, 72, -144, 108];

export interface CableEnd extends Point {
  /** Degrees from straight down, positive toward the right. */
  readonly angle: number;
}

/** A plug leans toward the other end; further plugs in the same jack fan out so that each can be taken. */
export function plugAt(at: Point, toward: Point, stacked = 0): CableEnd {
  const lean = toward.x >= at.x ? 1 : -1;
  // The upper end of a steep cable is pulled more nearly straight down.
  const steep = toward.y - at.y > 2 * Math.abs(toward.x - at.x);
  return { x: at.x, y: at.y, angle: lean * ((steep ? 28 : 52) + FAN_DEGREES[stacked % FAN_DEGREES.length]!) };
}

export function along({ x, y, angle }: CableEnd, distance: number): Point {
  const radians = (angle * Math.PI) / 180;
  return { x: x + distance * Math.sin(radians), y: y + distance * Math.cos(radians) };
}

/** A longer cable sags further, and `slack` makes neighbours differ. None hangs out over the plate's lower edge. */
export function cablePath(from: CableEnd, to: CableEnd, slack = 0): string {
  const reach = 14 + Math.hypot(to.x - from.x, to.y - from.y) * (0.3 + 0.025 * slack);
  const handle = (end: CableEnd) => {
    const { x, y } = along(end, PLUG_LENGTH + reach * 0.7);
    return `${x.toFixed(1)} ${Math.min(y + reach * 0.3, PLATE.height + 2).toFixed(1)}`;
  };
  const tail = (end: CableEnd) => {
    const { x, y } = along(end, PLUG_LENGTH - 1);
    return `${x.toFixed(1)} ${y.toFixed(1)}`;
  };
  return `M${tail(from)}C${handle(from)} ${handle(to)} ${tail(to)}`;
}
