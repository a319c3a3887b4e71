// What a knob shows of the cables that move it. Only the smallest parts here listen to the feed.
import { useShallow } from 'zustand/react/shallow';
import {
  asPosition,
  type ControlKey,
  knobParams,
  plainToKnob,
  type Position,
  SLOT_SOURCES,
  type SlotSource,
} from '../params';
import { cableSpan, countsAt, KNOB_TARGETS, modulatedPosition } from '../sound/routes';
import { SECTION_NAMES, type SectionName, SECTIONS } from '../sound/sections';
import { type Cable, useCables, useFeed, useSound } from '../state';
import { sourceColour, tinted } from '../theme/colours';
import { lerp } from '../util/numbers';
import { classes } from './classes';
import { arcPath, dialAngle, RING } from './Dial';

export const colourOfSource = (source: SlotSource) => sourceColour(SLOT_SOURCES.indexOf(source));

export const sectionOfKnob = (key: ControlKey) =>
  SECTION_NAMES.find((name) => SECTIONS[name].target === KNOB_TARGETS[key]);

export const useKnobCables = (key: ControlKey) => useCables((cable) => cable.target === KNOB_TARGETS[key]);

const RING_SPACING = 2.2;
const MOST_RINGS = 3;
const MOST_MARKS = 5;

interface KnobPlace {
  param: ControlKey;
  position: Position;
}

const arcOver = ({ param, position }: KnobPlace, low: number, high: number, radius: number) =>
  arcPath(modulatedPosition(param, position, low), modulatedPosition(param, position, high), radius);

function Swing({ slot, radius, ...knob }: KnobPlace & { slot: number; radius: number }) {
  const { active, low, high } = useFeed((feed) => feed.slots[slot]!);
  return active && <path className="knob-swing" d={arcOver(knob, low, high, radius)} />;
}

function CableRing({ cable, ring, ...knob }: KnobPlace & { cable: Cable; ring: number }) {
  const counts = useSound(({ values }) => countsAt(cable, values.crossfader));
  // The engine's reach includes what other cables do to this one's depth.
  const reach = useFeed(
    useShallow(({ slots }): [number, number] => {
      const { active, rangeLow, rangeHigh } = slots[cable.slot]!;
      return active ? [rangeLow, rangeHigh] : cableSpan(cable);
    }),
  );
  const radius = RING.modulation + Math.min(ring, MOST_RINGS - 1) * RING_SPACING;
  return (
    <g
      className={classes('knob-cable', !(cable.sounds && counts) && 'is-silent')}
      style={tinted(colourOfSource(cable.source))}
    >
      <path className="knob-reach" d={arcOver(knob, ...reach, radius)} />
      <Swing slot={cable.slot} radius={radius} {...knob} />
    </g>
  );
}

/** Where the engine has the knob now. It reports the ratio linearly, and key tracking as a factor on the cutoff. */
function LivePosition({
  section,
  position,
  modulated,
}: {
  section: SectionName;
  position: Position;
  modulated: boolean;
}) {
  const live = useFeed(({ modPositions, keyTrackOffsets }) => {
    const reported = modulated ? modPositions[section] : undefined;
    const { ratio, cutoffA } = knobParams;
    if (section === 'ratio' && reported !== undefined) return plainToKnob(ratio, lerp(ratio.min, ratio.max, reported));
    const tracking = section === 'cutoffA' ? keyTrackOffsets[0] : section === 'cutoffB' ? keyTrackOffsets[1] : 0;
    return (reported ?? position) + Math.log(Math.max(1e-3, 1 + tracking)) / Math.log(cutoffA.max / cutoffA.min);
  });
  return (
    Math.abs(live - position) > 0.002 && (
      <circle className="knob-live" cy={-RING.value} r={1.9} transform={`rotate(${dialAngle(live)})`} />
    )
  );
}

/** A dot for each cable, in the colour of its source. */
export function CableDots({ cables }: { cables: readonly Cable[] }) {
  return (
    cables.length > 0 && (
      <span className="cable-dots">
        {cables.slice(0, MOST_MARKS).map((cable) => (
          <i
            key={cable.slot}
            className={classes(!cable.sounds && 'is-silent')}
            style={tinted(colourOfSource(cable.source))}
          />
        ))}
      </span>
    )
  );
}

/** The rings of a knob's cables and its live position, in the dial's units. */
export function KnobModulation({
  param,
  value,
  cables,
}: {
  param: ControlKey;
  value: number;
  cables: readonly Cable[];
}) {
  const position = asPosition(value);
  const section = sectionOfKnob(param);
  const stepped = useCables((cable) => param === 'ratio' && cable.target === 'ratio steps').length > 0;
  return (
    <>
      {cables.map((cable, ring) => (
        <CableRing key={cable.slot} {...{ cable, ring, param, position }} />
      ))}
      {section && <LivePosition section={section} position={position} modulated={stepped || cables.length > 0} />}
    </>
  );
}
