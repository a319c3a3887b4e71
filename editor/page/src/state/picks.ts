// The picked degrees, the ratio lock, and the rolls that snap to them.
import { useMemo } from 'react';
import { holdAroundEdit, noteSettingSent, postJsonToPlugin, postToPlugin } from '../bridge';
import { asPosition, type Position } from '../params';
import { type RollGroup, rollSound } from '../sound/rolls';
import {
  characterPicks,
  FALLBACK_GUIDES,
  MAX_PICKS,
  pickPairs,
  prunePicks,
  pullRatio,
  randomPicks,
  type RatioGuide,
  ratioGuide,
  ratioSet,
  shiftPicks,
  snapRatio,
  stepRatio,
  UNISON_ONLY,
} from '../sound/scale';
import { sameJson } from '../util/json';
import { setPlain, setPosition } from './edits';
import { isStateReceived } from './handshake';
import { applyVariation } from './patch';
import { getSound, useSound } from './sound';
import { useTuning } from './tuning';

const scale = () => useTuning.getState().scale;
const pickedRatios = () => ratioSet(scale(), getSound().picks).map((entry) => entry.ratio);

export const sendPicks = () => postJsonToPlugin('__ratioSelection', pickPairs(getSound().picks));

function showPicks(picks: readonly number[]) {
  if (sameJson(picks, getSound().picks)) return;
  useSound.setState({ picks });
  if (!isStateReceived()) return;
  noteSettingSent('__ratioSelection', picks);
  sendPicks();
}

/** A change of the picks by the user: an undo step of its own, or one step of a run on the control that makes it. */
const setPicks = (picks: readonly number[]) => holdAroundEdit(() => showPicks(picks));

/** Drops the picks that a new tuning does not have. */
export const dropLostPicks = () => showPicks(prunePicks(scale(), getSound().picks));

/** A click on a degree. A new pick also becomes the oscillator's ratio; the last pick cannot be removed. */
export function togglePick(degree: number): void {
  const picks = prunePicks(scale(), getSound().picks);
  const entry = scale().entries.find((candidate) => candidate.degree === degree);
  if (picks.includes(degree)) {
    if (picks.length > 1) setPicks(picks.filter((pick) => pick !== degree));
  } else if (entry && picks.length < MAX_PICKS) {
    holdAroundEdit(() => {
      setPicks([...picks, degree]);
      setPlain('ratio', entry.ratio);
    });
  }
}

export const clearPicks = () => setPicks(UNISON_ONLY);
export const pickAtRandom = () => setPicks(randomPicks(scale(), Math.random));
export const pickByCharacter = (character: 'consonant' | 'dissonant') =>
  setPicks(characterPicks(scale(), character, Math.random));
export const movePicks = (direction: 1 | -1) => setPicks(shiftPicks(scale(), getSound().picks, direction));

export function setRatioLocked(ratioLocked: boolean): void {
  holdAroundEdit(() => {
    useSound.setState({ ratioLocked });
    noteSettingSent('__ratioLock', ratioLocked);
    postToPlugin('__ratioLock', Number(ratioLocked));
    if (ratioLocked) sendPicks();
  });
}

/** A drag of the Ratio knob: snapped to the picks while locked, drawn toward them otherwise. */
export function dragRatio(position: Position): void {
  const ratios = pickedRatios();
  setPosition(
    'ratio',
    getSound().ratioLocked ? snapRatio(position, ratios, scale().period) : pullRatio(position, ratios),
  );
}

/** A wheel notch or key press on the Ratio knob: by `step` of its travel, or to the next stop while locked. */
export function nudgeRatio(step: number): void {
  const { values, ratioLocked } = getSound();
  const position = asPosition(values.ratio);
  setPosition(
    'ratio',
    ratioLocked ? stepRatio(position, step, pickedRatios(), scale().period) : asPosition(position + step),
  );
}

export function useRatioGuides(): readonly RatioGuide[] {
  const picks = useSound((sound) => sound.picks);
  const tuning = useTuning((state) => (state.received ? state.scale : null));
  return useMemo(() => (tuning ? ratioSet(tuning, picks).map(ratioGuide) : FALLBACK_GUIDES), [tuning, picks]);
}

export function roll(group: RollGroup, nudge = false): void {
  const ratios = pickedRatios();
  const snap = (position: Position) => snapRatio(position, ratios, scale().period);
  applyVariation((state) => ({ ...state, ...rollSound(state, group, { nudge, random: Math.random, snap }) }));
}
