export interface Size {
  readonly width: number;
  readonly height: number;
}

export const PLATE_SIZE: Size = { width: 840, height: 480 };

const ZOOM_STEPS = [1, 1.2, 1.4, 1.6, 1.8, 2];
const SMALLEST_ZOOM = 0.1;
const SLACK = 1e-9;

const fitFactor = (room: Size, size: Size) => Math.min(room.width / size.width, room.height / size.height);
const roundedDown = (zoom: number) => Math.max(SMALLEST_ZOOM, Math.floor(zoom * 100 + SLACK) / 100);

export function zoomToFit(room: Size, plate: Size, snap: boolean): number {
  const fit = fitFactor(room, plate);
  return (snap ? ZOOM_STEPS.findLast((step) => step <= fit + SLACK) : undefined) ?? roundedDown(fit);
}

/** A smaller zoom when rounding has left the zoomed box larger than the room; otherwise undefined. */
export function correctedZoom(zoom: number, room: Size, box: Size): number | undefined {
  const factor = fitFactor(room, box);
  if (factor >= 1 - 1e-6) return undefined;
  const next = roundedDown(zoom * factor);
  return next < zoom ? next : roundedDown(zoom - 0.01);
}
