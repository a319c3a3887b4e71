// The modulation controls of the ten knobs that have their own: a range bar or a depth dial, and a source word.
import { type PointerEvent, useRef } from 'react';
import type { ControlKey } from '../params';
import { modulationSpace, NO_DEPTH, sourceName } from '../sound/routes';
import { SECTIONS } from '../sound/sections';
import { setSectionRange, stepSectionSource, useFeed, useFull, usePosition, useSection } from '../state';
import { tinted } from '../theme/colours';
import { clamp, clampUnit, lerp } from '../util/numbers';
import { percent, spanStyle } from './Bar';
import { Dial } from './Dial';
import { Knob, type KnobProps } from './Knob';
import { colourOfSource, sectionOfKnob } from './KnobModulation';
import { beginDrag, fractionIn, useLatest } from './pointer';
import { useSlider } from './slider';
import { CycleWord } from './Stepper';

/** In the bar's own units. */
const BAR = { width: 125, endReach: 3, deadZone: 1.5 };

function useKnobSection(param: ControlKey) {
  const name = sectionOfKnob(param)!;
  return { name, target: SECTIONS[name].target, ...useSection(name) };
}

function SourceWord({ param }: { param: ControlKey }) {
  const { name, target, source, slot } = useKnobSection(param);
  const full = useFull(name);
  const text = full ? 'FULL' : sourceName(source);
  return (
    <CycleWord
      className={slot === undefined ? 'source-word' : 'source-word is-on'}
      style={full ? undefined : tinted(colourOfSource(source))}
      tip="mod.source"
      aria-label={`Source of ${target}: ${text}`}
      warning={full}
      onStep={(direction) => stepSectionSource(name, direction)}
    >
      {text}
    </CycleWord>
  );
}

/** The depth as a continuous control: the start of the range stays and its end moves. */
function useDepthSlider(param: ControlKey, tip: string) {
  const { name, target, start, end } = useKnobSection(param);
  const depth = Math.abs(end - start);
  // A range that was turned down to nothing away from zero grows again the way it went.
  const lastSign = useRef(1);
  const onChange = (value: number) => {
    if (depth > NO_DEPTH) lastSign.current = Math.sign(end - start);
    else if (Math.abs(start) <= NO_DEPTH) lastSign.current = 1;
    setSectionRange(name, start, clamp(start + lastSign.current * value, -1, 1));
  };
  return {
    label: `Modulation of ${target}`,
    tip,
    value: clampUnit(depth),
    text: `${Math.round(depth * 100)}%`,
    onChange,
    onReset: () => onChange(0),
  };
}

export function DepthDial({ param }: { param: ControlKey }) {
  const { source } = useKnobSection(param);
  return (
    <div className="depth-dial">
      <Dial size="small" style={tinted(colourOfSource(source))} {...useDepthSlider(param, 'mod.dial')} />
      <SourceWord param={param} />
    </div>
  );
}

function LiveDot({ slot, along }: { slot: number; along(modulation: number): number }) {
  const value = useFeed(({ slots }) => (slots[slot]!.active ? slots[slot]!.value : null));
  return value !== null && <i className="depth-live" style={{ left: percent(along(value)) }} />;
}

function DepthBar({ param }: { param: ControlKey }) {
  const { name, start, end, source, slot } = useKnobSection(param);
  const slider = useSlider({ ...useDepthSlider(param, 'mod.bar'), horizontal: true });
  const space = modulationSpace(param);
  const knob = space.enter(usePosition(param));
  const [lowest, highest] = [space.min - knob, space.max - knob];
  const along = (modulation: number) => clampUnit((modulation - lowest) / (highest - lowest));
  const clear = () => setSectionRange(name, 0, 0);
  const latest = useLatest({ start, end, lowest, highest });

  function onPress(press: PointerEvent) {
    const bar = press.currentTarget;
    let pressed = fractionIn(bar, press).x;
    const unitsFrom = (modulation: number) =>
      slot === undefined ? Infinity : Math.abs(along(modulation) - pressed) * BAR.width;
    const inside = (pressed - along(start)) * (pressed - along(end)) < 0;
    const onEnd = Math.min(unitsFrom(start), unitsFrom(end)) <= BAR.endReach;
    const grabsEnd = unitsFrom(end) <= unitsFrom(start);
    // The range as the press found it, and how far the grabbed end stands from the pointer.
    let from = latest.current;
    let grip = 0;
    const modulationAt = (fraction: number) => lerp(from.lowest, from.highest, clampUnit(fraction));
    const near = (modulation: number, other: number) => clamp(modulation, other - 1, other + 1);

    function rangeAt(fraction: number): [start: number, end: number] {
      const { start, end, lowest, highest } = from;
      const pointer = modulationAt(fraction) + grip;
      if (onEnd) return grabsEnd ? [start, near(pointer, start)] : [near(pointer, end), end];
      const origin = modulationAt(pressed);
      if (!inside) return [origin, near(pointer, origin)];
      const shift = clamp(
        pointer - origin,
        Math.min(0, lowest - Math.min(start, end)),
        Math.max(0, highest - Math.max(start, end)),
      );
      return [start + shift, end + shift];
    }

    // The range the drag set on the sound shown now, and whether that sound loaded during the drag.
    let range: [number, number] | undefined;
    let loaded = false;
    beginDrag(press, {
      owner: latest,
      // A new sound brings its own range: a grabbed end or a moved range goes on from where it puts them.
      reload(at) {
        [from, range, loaded] = [latest.current, undefined, true];
        const fraction = fractionIn(bar, at).x;
        if (onEnd) grip = (grabsEnd ? from.end : from.start) - modulationAt(fraction);
        else if (inside) pressed = fraction;
      },
      move({ event }) {
        const fraction = fractionIn(bar, event).x;
        if (range || loaded || Math.abs(fraction - pressed) * BAR.width >= BAR.deadZone)
          setSectionRange(name, ...(range = rangeAt(fraction)));
      },
      end: () => (range ? Math.abs(range[1] - range[0]) <= NO_DEPTH : !loaded && !onEnd && !inside) && clear(),
    });
  }

  return (
    <div
      className="depth-bar"
      style={tinted(colourOfSource(source))}
      {...slider}
      onPointerDown={onPress}
      onDoubleClick={clear}
    >
      <i className="depth-groove screen" />
      {slot !== undefined && <i className="depth-range" style={spanStyle(along(start), along(end))} />}
      <i className="depth-knob" style={{ left: percent(along(0)) }} />
      {slot !== undefined && <LiveDot slot={slot} along={along} />}
    </div>
  );
}

/** A knob with its words at its right, and its range bar under them. */
export function KnobRow({ words, ...knob }: KnobProps) {
  const line = (
    <>
      {words}
      <SourceWord param={knob.param} />
    </>
  );
  return (
    <Knob layout="beside" words={line} {...knob}>
      <DepthBar param={knob.param} />
    </Knob>
  );
}
