// Edits of the two motion lanes.
import { holdAroundEdit } from '../bridge';
import { activeTriggerKey, editLaneSettings, type Lane, MORPH_TARGET } from '../sound/lane';
import { PAIR, type PairIndex, withItem } from '../sound/lfo';
import { morphWriteLane, nearSide } from '../sound/morph';
import { sameJson } from '../util/json';
import { isLaneCable, markFull, routeLane1, routeLane2, useCableState } from './cables';
import { sendSetting, type Setting } from './patch';
import { showPlayed } from './edits';
import { getSound, useSound } from './sound';

/** The lane's messages, in groups that the engine stores as one and that are therefore sent together. */
function laneSettings(index: PairIndex, lane: Lane): Setting[][] {
  const own: Setting[] =
    index === 0
      ? [
          ['__seqRatioMode', Number(lane.mode === 'absolute')],
          ['__seqRankEncoded', Number(lane.rankEncoded)],
          ['__seqAbsDegrees', Number(lane.absDegrees)],
        ]
      : [['__seqTarget_1', lane.target]];
  return [
    [[`__seqEnabled_${index}`, Number(lane.enabled)]],
    lane.stepCount > 0 ? [[`__seqSteps_${index}`, lane.steps]] : [],
    [[`__seqTies_${index}`, lane.ties.map(Number)]],
    [[`__seqRunMode_${index}`, lane.runMode]],
    [[`__seqFreeRate_${index}`, lane.freeRate]],
    [[`__seqSyncDiv_${index}`, lane.syncDiv]],
    [[`__seqTriggerKey_${index}`, activeTriggerKey(index, lane)]],
    [
      [`__seqDelay_${index}`, lane.delayDiv],
      [`__seqDelayMul_${index}`, lane.delayMul],
    ],
    ...own.map((setting) => [setting]),
  ];
}

/** Gives the lane its cable. Returns false when the change cannot be made for want of a slot. */
function routeLane(index: PairIndex, before: Lane, after: Lane): boolean {
  const retargeted = index === 1 && after.target !== before.target;
  if (!retargeted && (before.enabled || !after.enabled)) return true;
  const routed = index === 0 ? routeLane1() : routeLane2(after.target, !retargeted);
  if (!routed) markFull(index);
  return routed || !retargeted;
}

export function editLane(index: PairIndex, changes: Partial<Lane>): void {
  const before = getSound().lanes[index];
  const after = editLaneSettings(before, changes);
  if (sameJson(before, after)) return;
  holdAroundEdit(() => {
    if (!routeLane(index, before, after)) return;
    const { lanes, sides, values } = getSound();
    showPlayed({
      lanes: withItem(lanes, index, after),
      sides: morphWriteLane(sides, index, before, after, values.crossfader),
    });
    const sent = laneSettings(index, before);
    const changed = laneSettings(index, after).filter((group, i) => !sameJson(group, sent[i]));
    for (const setting of changed.flat()) sendSetting(...setting);
  });
}

/** Switches every step of both lanes off and unties it. */
export const clearLanes = () => holdAroundEdit(() => PAIR.forEach((index) => editLane(index, { steps: [], ties: [] })));

export const useLane = (index: PairIndex) => useSound(({ lanes }) => lanes[index]);

/** Whether a lane runs without the cable that would make it heard. */
export function useLaneUnrouted(index: PairIndex): boolean {
  const needsCable = useSound(
    ({ lanes }) => lanes[index].enabled && (index === 0 || lanes[index].target !== MORPH_TARGET),
  );
  const fader = useSound(({ values }) => (nearSide(values.crossfader) === 'A' ? 0 : 1));
  return useCableState(({ cables }) => needsCable && !cables.some((cable) => isLaneCable(index, cable, fader)));
}
