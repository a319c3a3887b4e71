import { type ComponentProps, useLayoutEffect, useRef } from 'react';
import { windowBox } from '../controls/pointer';
import { useFaceplate } from './faceplate';
import { correctedZoom, PLATE_SIZE, type Size, zoomToFit } from './zoom';
import './plate.css';

const MAX_CORRECTIONS = 4;

function setZoom(plate: HTMLElement, zoom: number): void {
  plate.style.zoom = String(zoom);
  window.__virelaScale = zoom;
}

/** The plate's size with its content, in plate pixels, whatever its zoom: the engines scale both figures alike. */
function naturalSize(plate: HTMLElement): Size {
  const across = plate.offsetWidth > 0 ? plate.scrollWidth / plate.offsetWidth : 1;
  const down = plate.offsetHeight > 0 ? plate.scrollHeight / plate.offsetHeight : 1;
  return {
    width: Math.max(PLATE_SIZE.width, PLATE_SIZE.width * across),
    height: Math.max(PLATE_SIZE.height, PLATE_SIZE.height * down),
  };
}

/**
 * Every zoom lays the whole plate out again, so the first one is the zoom for its own size, which it keeps unless its
 * content is larger.
 */
function fitWindow(plate: HTMLElement, snap: boolean): void {
  const room = { width: window.innerWidth, height: window.innerHeight };
  let zoom: number | undefined = zoomToFit(room, PLATE_SIZE, snap);
  setZoom(plate, zoom);
  const needed = zoomToFit(room, naturalSize(plate), snap);
  if (needed !== zoom) setZoom(plate, (zoom = needed));
  for (let round = 1; round <= MAX_CORRECTIONS; round++) {
    zoom = correctedZoom(zoom, room, windowBox(plate));
    if (zoom === undefined) break;
    setZoom(plate, zoom);
  }
  const box = windowBox(plate);
  const margin = (spare: number) => `${Math.floor(Math.max(0, spare / 2))}px`;
  Object.assign(plate.parentElement!.style, {
    left: margin(room.width - box.width),
    top: margin(room.height - box.height),
  });
}

/** The plate, zoomed to fit the window, or to fill its width when given a `moduleWidth`. */
export function ZoomedPlate({ moduleWidth, ...rest }: ComponentProps<'main'> & { moduleWidth?: number }) {
  const ref = useRef<HTMLElement>(null);
  const snap = useFaceplate((faceplate) => faceplate.snapZoom);

  useLayoutEffect(() => {
    const plate = ref.current!;
    const fit = () => (moduleWidth ? setZoom(plate, window.innerWidth / moduleWidth) : fitWindow(plate, snap));
    let frame = 0;
    const fitSoon = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(fit);
    };
    fit();
    // Each fit lays the whole plate out twice, so none is repeated for nothing: the observer's first report is of the
    // size just fitted, and the fonts can only change the fit if they were still on their way.
    let fitted = false;
    const observer = new ResizeObserver(() => (fitted ? fitSoon() : (fitted = true)));
    observer.observe(plate);
    window.addEventListener('resize', fitSoon);
    let live = true;
    if (document.fonts.status !== 'loaded') void document.fonts.ready.then(() => live && fitSoon());
    return () => {
      live = false;
      cancelAnimationFrame(frame);
      observer.disconnect();
      window.removeEventListener('resize', fitSoon);
    };
  }, [moduleWidth, snap]);

  return (
    <div className="plate-holder">
      <main ref={ref} className="plate" style={moduleWidth ? { width: moduleWidth } : PLATE_SIZE} {...rest} />
    </div>
  );
}
