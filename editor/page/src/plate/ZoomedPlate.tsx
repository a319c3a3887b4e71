import { type ComponentProps, useLayoutEffect, useRef } from 'react';
import { windowBox } from '../controls/pointer';
import { useFaceplate } from './faceplate';
import { correctedZoom, PLATE_SIZE, zoomToFit } from './zoom';
import './plate.css';

const MAX_CORRECTIONS = 4;

function setZoom(plate: HTMLElement, zoom: number): void {
  plate.style.zoom = String(zoom);
  window.__virelaScale = zoom;
}

function fitWindow(plate: HTMLElement, snap: boolean): void {
  const room = { width: window.innerWidth, height: window.innerHeight };
  setZoom(plate, 1);
  const natural = {
    width: Math.max(PLATE_SIZE.width, plate.scrollWidth),
    height: Math.max(PLATE_SIZE.height, plate.scrollHeight),
  };
  let zoom: number | undefined = zoomToFit(room, natural, snap);
  for (let round = 0; zoom !== undefined && round <= MAX_CORRECTIONS; round++) {
    setZoom(plate, zoom);
    zoom = correctedZoom(zoom, room, windowBox(plate));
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
    const observer = new ResizeObserver(fitSoon);
    observer.observe(plate);
    window.addEventListener('resize', fitSoon);
    return () => {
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
