// The document that carries a whole sound to the plug-in.
import {
  asPosition,
  asWire,
  CONTROL_KEYS,
  controlToWire,
  isFilterLock,
  isMorphExempt,
  paramByWire,
  type ParamKey,
  type Wire,
  wireToPlain,
} from '../params';
import { entriesOf, isNumber, keysOf } from '../util/json';
import { activeTriggerKey, type Lane } from './lane';
import { lfoWires, PAIR, type PairIndex, pairOf } from './lfo';
import { soundAt } from './morph';
import { pickPairs } from './scale';
import { sectionParameters, ZERO_LEVELS } from './sections';
import { completeSide, encodeSnapshot } from './snapshot';
import { bothHeld, mapSides, type PageState, type Sound } from './sound';
import { uiStateOf, type ViewContext } from './uiState';

function laneDocument(index: PairIndex, lane: Lane) {
  const { steps, enabled, runMode, freeRate, syncDiv, delayDiv, delayMul, mode, rankEncoded, absDegrees, target } =
    lane;
  return {
    steps,
    ties: lane.ties.map(Number),
    enabled,
    runMode,
    freeRate,
    syncDiv,
    triggerKey: activeTriggerKey(index, lane),
    delayDiv,
    delayMul,
    ...(index === 0 ? { mode, rankEncoded, absDegrees } : { target }),
  };
}

/** The wire value of every parameter. */
export function soundWires({ values, lfos }: Pick<Sound, 'values' | 'lfos'>): Partial<Record<ParamKey, Wire>> {
  return Object.fromEntries([
    ...CONTROL_KEYS.filter((key) => !isFilterLock(key)).map((key) => [key, controlToWire(key, values[key])]),
    ...PAIR.flatMap((index) => lfoWires(index, lfos[index])),
  ]);
}

/** The sound that the plug-in plays once it holds this state. */
export function playableSound(state: PageState): Sound {
  const { values, lfos, lanes, ratioLocked, picks, glideMode, filterKnobs, envFeel } = state;
  const sides = mapSides((letter) => state.sides[letter] && completeSide(state.sides[letter], lfos, lanes));
  return soundAt(
    { values, lfos, lanes, sides, ratioLocked, picks, glideMode, filterKnobs, envFeel },
    asPosition(values.crossfader),
  );
}

/** The document, the sound that the page shows for it and the wire values that the plug-in will hold. */
export function buildPatchBody(state: PageState, generation: number, view: ViewContext) {
  const { values, lfos, lanes, sides } = state;
  const fader = asPosition(values.crossfader);
  const ranges = { starts: { ...ZERO_LEVELS, ...state.starts }, depths: { ...ZERO_LEVELS, ...state.depths } };
  const fallbacks = { ...ranges, lfos, absDegrees: pairOf((index) => lanes[index].absDegrees) };
  const snapshots = mapSides((letter) => sides[letter] && encodeSnapshot(sides[letter], fallbacks));

  const wires = soundWires(state);
  for (const [key, value] of entriesOf(sectionParameters(ranges))) wires[key] = asWire(value);
  // At an end of the fader that side is the sound. A lone side does not play, so it must not override anything.
  const endSide = !bothHeld(sides) ? null : fader === 0 ? snapshots.A : fader === 1 ? snapshots.B : null;
  for (const key of keysOf(wires)) {
    const wire = endSide?.[key];
    if (isNumber(wire) && !isMorphExempt(key)) wires[key] = asWire(wire);
  }

  const sound = playableSound(state);
  const { ratioLocked, picks, glideMode, envFeel } = sound;
  const body = {
    gen: generation,
    params: Object.fromEntries(
      entriesOf(wires)
        .filter(([key]) => key !== 'crossfader')
        .map(([key, wire]) => [key, wireToPlain(paramByWire[key], wire)]),
    ),
    snapshotA: snapshots.A,
    snapshotB: snapshots.B,
    lanes: pairOf((index) => laneDocument(index, lanes[index])),
    ratioLocked,
    filterLockA: values.filterLockA > 0.5,
    filterLockB: values.filterLockB > 0.5,
    glideMode,
    envFeel,
    motionCables: 1,
    selectedDegrees: pickPairs(picks),
    tuningEmbed: state.tuning ?? undefined,
    samplePath: state.samplePath ?? undefined,
    line: state.line,
    groove: state.groove,
    lfoShapes: state.lfoShapes,
    crossfader: fader,
    uiState: uiStateOf(sound, { ...view, localTuningFile: state.tuning ? null : view.localTuningFile }),
  };
  return { body, sound, wires };
}
