import { type PointerEvent, useState } from 'react';
import { percent, spanStyle } from '../../controls/Bar';
import { classes } from '../../controls/classes';
import { Module } from '../../controls/Module';
import { useParam } from '../../controls/parameter';
import { beginDrag, declineFocus, fractionIn, useLatest } from '../../controls/pointer';
import { useSlider } from '../../controls/slider';
import { useFlash } from '../../controls/useFlash';
import { useGlide } from '../../controls/useGlide';
import { asPosition } from '../../params';
import type { SideLetter } from '../../sound/sound';
import {
  captureSide,
  isClickAcrossLoad,
  setFader,
  useBothHeld,
  useFader,
  useMidpointSwitch,
  useSideUnsaved,
  useSound,
} from '../../state';
import './morph.css';

const FLASH_MS = 350;
const DEAD_ZONE = 1.5;
const FINE_TRAVEL = 2000;

function SideButton({ letter }: { letter: SideLetter }) {
  const held = useSound(({ sides }) => sides[letter] !== null);
  const unsaved = useSideUnsaved(letter);
  const blends = useBothHeld();
  const fader = useFader();
  const flash = useFlash(FLASH_MS);
  const capture = (event: { detail: number }) => {
    if (isClickAcrossLoad(event)) return;
    flash.raise();
    captureSide(letter);
  };
  return (
    <button
      type="button"
      className={classes('side-button', held && 'is-held', unsaved && 'is-unsaved', flash.raised && 'is-flashing')}
      data-tip={`morph.${letter.toLowerCase()}${held ? '.again' : ''}`}
      aria-label={`Capture ${letter}`}
      aria-pressed={held}
      aria-description={unsaved ? 'changed since its capture' : undefined}
      onMouseDown={declineFocus}
      onClick={capture}
    >
      <b>{letter}</b>
      {blends && <small>{Math.round((letter === 'A' ? 1 - fader : fader) * 100)}%</small>}
    </button>
  );
}

function FaderCap({ position }: { position: number }) {
  const drawn = useGlide(position);
  return (
    <>
      <span className="bar-fill" style={spanStyle(0, drawn)} />
      <span className="fader-cap" style={{ left: percent(drawn) }} />
    </>
  );
}

function Fader() {
  const fader = useParam('crossfader', 'morph.fader');
  const latest = useLatest(fader.value);
  const blends = useBothHeld();
  const switches = useMidpointSwitch();
  // A new cap starts at the fader's position instead of gliding there.
  const [resets, setResets] = useState(0);
  const onReset = () => {
    setFader(asPosition(0));
    setResets(resets + 1);
  };

  function onPress(press: PointerEvent) {
    const track = press.currentTarget.firstElementChild!;
    let position = asPosition(fader.value);
    beginDrag(press, {
      threshold: DEAD_ZONE,
      reload: () => (position = asPosition(latest.current)),
      move: ({ event, step }) =>
        setFader(
          (position = asPosition(event.shiftKey ? position + step.x / FINE_TRAVEL : fractionIn(track, event).x)),
        ),
    });
  }

  return (
    <div
      className={classes('fader', !blends && 'is-idle')}
      {...useSlider({ ...fader, onReset, horizontal: true })}
      onPointerDown={onPress}
    >
      <span className="fader-track screen">
        {switches && <span className="fader-tick" />}
        <FaderCap key={resets} position={fader.value} />
      </span>
    </div>
  );
}

export function Morph() {
  return (
    <Module title="Morph" tint="morph" className="morph">
      <SideButton letter="A" />
      <Fader />
      <SideButton letter="B" />
    </Module>
  );
}
