// The engine's live values, thirty times a second. They have a store of their own so that they reach only the elements
// that show them: `useFeed` with a narrow selector for what changes rarely, `watchFeed` to draw without React.
import { create } from 'zustand';
import type { Callbacks } from '../bridge';
import { SLOT_COUNT } from '../params';
import { type Pair, pairOf } from '../sound/lfo';
import type { SectionName } from '../sound/sections';
import { arrayOf, isObject, numberOr, objectOf, sameJson } from '../util/json';
import { range } from '../util/numbers';

export const EnvelopeStage = { Delay: 0, Attack: 1, Hold: 2, Decay: 3, Sustain: 4, Release: 5, Idle: 6 } as const;

export interface Playhead {
  readonly value: number;
  readonly stage: number;
  /** How far through its stage the envelope is. */
  readonly position: number;
}

export interface SlotFeed {
  readonly active: boolean;
  readonly value: number;
  /** The extremes since the last refresh. */
  readonly low: number;
  readonly high: number;
  /** The ends of what the slot can reach. */
  readonly rangeLow: number;
  readonly rangeHigh: number;
}

export interface Feed {
  /** The loudest voice. */
  readonly voiceLevel: number;
  readonly playheads: readonly [Playhead, Playhead, Playhead];
  readonly note: number;
  readonly velocity: number;
  readonly limiting: boolean;
  readonly peaks: Pair<number>;
  readonly rms: Pair<number>;
  readonly lfoPhases: Pair<number>;
  /** Negative while the LFOs are not linked. */
  readonly lfoLinkPosition: number;
  /** -1 while a lane rests. */
  readonly laneSteps: Pair<number>;
  /** A running lane's step values as the morph blends them. */
  readonly laneValues: Pair<readonly number[] | null>;
  readonly lineStep: number;
  /** Whether the modulation values below have arrived at all. */
  readonly modLive: boolean;
  readonly modSteps: Pair<number>;
  readonly slots: readonly SlotFeed[];
  readonly keyTrackOffsets: Pair<number>;
  /** Where modulation has moved each of the ten section knobs. */
  readonly modPositions: Readonly<Partial<Record<SectionName, number>>>;
}

const num = (value: unknown) => numberOr(value, 0);
const IDLE: Playhead = { value: 0, stage: EnvelopeStage.Idle, position: 0 };

function readSlotFeed(sent: unknown): SlotFeed {
  const [active, value, low, high, rangeLow, rangeHigh] = arrayOf(sent);
  return {
    active: Boolean(active),
    value: num(value),
    low: num(low),
    high: num(high),
    rangeLow: num(rangeLow),
    rangeHigh: num(rangeHigh),
  };
}

export const useFeed = create<Feed>(() => ({
  voiceLevel: 0,
  playheads: [IDLE, IDLE, IDLE],
  note: 60,
  velocity: 1,
  limiting: false,
  peaks: [0, 0],
  rms: [0, 0],
  lfoPhases: [0, 0],
  lfoLinkPosition: -1,
  laneSteps: [-1, -1],
  laneValues: [null, null],
  lineStep: -1,
  modLive: false,
  modSteps: [-1, -1],
  slots: range(SLOT_COUNT).map(readSlotFeed),
  keyTrackOffsets: [0, 0],
  modPositions: {},
}));

/** Calls `draw` now and whenever the selected part changes. Returns what ends the watch. */
export function watchFeed<T>(select: (feed: Feed) => T, draw: (selected: T) => void): () => void {
  draw(select(useFeed.getState()));
  return useFeed.subscribe((feed, before) => {
    const selected = select(feed);
    if (!Object.is(selected, select(before))) draw(selected);
  });
}

const [get, set] = [useFeed.getState, useFeed.setState];

/** An unchanged value keeps its identity, so that its watchers stay asleep. */
const kept = <T>(before: T, after: T) => (sameJson(before, after) ? before : after);

export const feedCallbacks: Callbacks = {
  virelaSetVoiceActivity: (levels) => set({ voiceLevel: Math.max(0, ...arrayOf(levels).map(num)) }),
  virelaSetEnvPlayhead(sent) {
    if (!isObject(sent)) return;
    const playhead = (prefix: string, before: Playhead) =>
      kept(before, {
        value: numberOr(sent[`${prefix}Value`], before.value),
        stage: numberOr(sent[`${prefix}Stage`], before.stage),
        position: numberOr(sent[`${prefix}Pos`], before.position),
      });
    const { playheads, note, velocity } = get();
    set({
      playheads: [playhead('env', playheads[0]), playhead('env2', playheads[1]), playhead('env3', playheads[2])],
      note: numberOr(sent.note, note),
      velocity: numberOr(sent.vel, velocity),
    });
  },
  virelaSetLimiterState: (limiting) => set({ limiting: Boolean(limiting) }),
  virelaSetPeakLevels: (...levels) =>
    set({ peaks: pairOf((i) => num(levels[i])), rms: pairOf((i) => numberOr(levels[2 + i], get().rms[i])) }),
  virelaSetLFOOutput: (...values) => set({ lfoPhases: pairOf((i) => num(values[2 + i])) }),
  virelaSetLfoLinkPos: (position) => set({ lfoLinkPosition: numberOr(position, -1) }),
  virelaSetSeqStep(...sent) {
    const steps = pairOf((i) => numberOr(sent[i], -1));
    set({ laneSteps: kept(get().laneSteps, steps) });
  },
  virelaSetLineStep: (step) => set({ lineStep: numberOr(step, -1) }),
  virelaSetSeqState(lanes) {
    const values = (lane: unknown) => {
      const { active, vals } = objectOf(lane);
      return active ? arrayOf(vals).map((value) => Math.round(num(value) * 1000) / 1000) : null;
    };
    set({ laneValues: pairOf((i) => kept(get().laneValues[i], values(arrayOf(lanes)[i]))) });
  },
  virelaSetModFeed(sent) {
    if (!isObject(sent)) return;
    const steps = pairOf((i) => numberOr(arrayOf(sent.s)[i], -1));
    set({
      modLive: true,
      modSteps: kept(get().modSteps, steps),
      slots: get().slots.map((before, slot) => kept(before, readSlotFeed(arrayOf(sent.c)[slot]))),
    });
  },
  virelaSetKeyTrackOffset: (a, b) => set({ keyTrackOffsets: [num(a), num(b)] }),
  virelaSetModPositions: (a, b) => set({ modPositions: { ...get().modPositions, cutoffA: num(a), cutoffB: num(b) } }),
  virelaSetOscModPositions(...positions) {
    const names = ['ratio', 'fold', 'fmIndex', 'foldBias', 'feedback', 'shape', 'foldChar', 'noise'];
    set({
      modPositions: { ...get().modPositions, ...Object.fromEntries(names.map((name, i) => [name, num(positions[i])])) },
    });
  },
};
