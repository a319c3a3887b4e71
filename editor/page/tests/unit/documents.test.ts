import { describe, expect, test } from 'vitest';
import { asPosition, DEFAULT_VALUES, paramTable } from '../../src/params';
import { allocateModCables } from '../../src/sound/folding';
import { DEFAULT_LFO } from '../../src/sound/lfo';
import { buildPatchBody } from '../../src/sound/patchDocument';
import { isCable, readSlots } from '../../src/sound/slots';
import {
  canonicalSnapshot,
  encodeSnapshot,
  mergeSnapshotCopy,
  resolveSideFilterLocks,
  type SnapshotFallbacks,
} from '../../src/sound/snapshot';
import type { ViewContext } from '../../src/sound/uiState';
import { near, stateOf, usedSlots } from '../support/presets';

function fold(members: object) {
  const state = stateOf(members);
  return allocateModCables(state, state.sides);
}

function cablesOf(members: object, holder: 'live' | 'A' | 'B' = 'live') {
  const folding = fold(members);
  if (!folding.ok) throw new Error('refused');
  return readSlots(holder === 'live' ? folding.state.values : folding.sides[holder]!)
    .filter(isCable)
    .map(({ source, target, amount, offset, side }) => [source, target, amount, offset, side]);
}

describe('cable folding', () => {
  const section = (source: string, start = 0.2, end = 0.6) => ({
    modulation: { starts: { fold: start }, depths: { fold: end }, sources: { fold: source } },
  });

  test('a section becomes a cable that covers the same range', () => {
    expect(cablesOf(section('lfo2'))).toEqual(near([['LFO2', 'fold', 0.2, 0.4, 'both']]));
    expect(cablesOf(section('env1'))).toEqual(near([['ENV1', 'fold', 0.4, 0.2, 'both']]));
    expect(cablesOf(section('env1', 0, -0.5))).toEqual(near([['ENV1', 'fold', -0.5, 0, 'both']]));
    expect(cablesOf(section('env1', 0, 0.001))).toEqual([]);
    expect(fold(section('lfo2'))).toMatchObject({ state: { starts: { fold: 0 }, depths: { fold: 0 } } });
  });

  test('sides with different sources take a slot each', () => {
    const members = {
      morph: {
        snapshotA: { modSourceCutA: 0, _modDepths: { cutoffA: 0.4 } },
        snapshotB: { modSourceCutA: 3, _modDepths: { cutoffA: 0.3 } },
      },
    };
    expect(cablesOf(members)).toEqual(
      near([
        ['LFO1', 'cutoff A', 0.2, 0.2, 'A'],
        ['ENV2', 'cutoff A', 0.3, 0, 'B'],
      ]),
    );
    expect(cablesOf(members, 'B')).toEqual(
      near([
        ['LFO1', 'cutoff A', 0.3, 0, 'A'],
        ['ENV2', 'cutoff A', 0.3, 0, 'B'],
      ]),
    );
  });

  test.each([
    [{}, {}, [['ENV1', 'fold', 0.4, 0.2, 'both']]],
    [
      { modSourceFold: 2.5 },
      {},
      [
        ['ENV2', 'fold', 0.4, 0.2, 'A'],
        ['ENV1', 'fold', 0.4, 0.2, 'B'],
      ],
    ],
  ])('an older pair of sides %j and %j falls back to the live source', (snapshotA, snapshotB, cables) => {
    const members = { version: 4, ...section('env'), morph: { snapshotA, snapshotB } };
    for (const holder of ['live', 'A', 'B'] as const) expect(cablesOf(members, holder)).toEqual(near(cables));
  });

  test('lanes get their routes only in files that lack them', () => {
    const seqLanes = (target: number) => ({ ratio: { steps: [0.5] }, lane1: { enabled: true, target } });
    const ratioSteps = ['motion 1', 'ratio steps', 1, 0, 'both'];
    expect(cablesOf({ seqLanes: seqLanes(1) })).toEqual([['motion 2', 'fold', 1, 0, 'both'], ratioSteps]);
    expect(cablesOf({ seqLanes: seqLanes(4) })).toEqual([ratioSteps]);
    expect(cablesOf({ seqLanes: seqLanes(1), motionCables: 1 })).toEqual([]);
    const mod = [{ slot: 1, source: 'motion 2', target: 'cutoff B', amount: 1 }];
    expect(cablesOf({ seqLanes: seqLanes(1), mod })).toEqual([['motion 2', 'cutoff B', 1, 0, 'both'], ratioSteps]);
  });

  test('sections that do not fit refuse the preset; lane routes that do not fit are left out whole', () => {
    expect(fold({ ...section('lfo1'), mod: usedSlots(16) })).toEqual({ ok: false, needed: 1, free: 0 });
    const side = (target: number) => ({ _seqLane1: { steps: [1], target } });
    const members = {
      mod: usedSlots(15),
      seqLanes: { ratio: { enabled: true } },
      morph: { snapshotA: side(0), snapshotB: side(2) },
    };
    expect(cablesOf(members).slice(15)).toEqual([['motion 1', 'ratio steps', 1, 0, 'both']]);
  });
});

describe('the patch document', () => {
  const view: ViewContext = {
    presetName: 'Test',
    presetLocation: null,
    presetModified: false,
    theme: 'kinari',
    plateSide: 'front',
    cableView: 'all',
    localTuningFile: 'mine',
  };
  const bodyOf = (members: object) => JSON.parse(JSON.stringify(buildPatchBody(stateOf(members), 7, view).body));

  test('holds plain values, lanes and what the preset lacks as null', () => {
    const body = bodyOf({
      voice: { count: 5 },
      filterA: { cutoff: 1234 },
      lfo2: { pattern: 'orbit' },
      seqLanes: {
        ratio: { triggerKey: 40 },
        lane1: { runMode: 2, stepCount: 2, steps: [0.1, 0.2, 0.3], ties: [true] },
      },
    });
    expect(Object.keys(body.params)).toHaveLength(302);
    expect(body.params).toMatchObject(near({ voiceCount: 5, cutoffA: 1234, lfo2Pattern: 6, lfo1Rate: 0.3 }) as object);
    expect(body.lanes).toMatchObject([{ triggerKey: -1 }, { triggerKey: 73, steps: [0.1, 0.2], ties: [1, 0] }]);
    expect(body).toMatchObject({
      gen: 7,
      envFeel: 1,
      selectedDegrees: [[0, 0]],
      lfoShapes: null,
      groove: null,
      snapshotA: null,
    });
    expect(body.uiState).toMatchObject({ theme: 'kinari', localTuningFile: 'mine' });
    expect(bodyOf({ tuning: { intervals: [1, 1.5] } }).uiState.localTuningFile).toBeNull();
  });

  test('at an end of the fader a pair of sides overrides the values, and a lone side does not', () => {
    const main = { oscillator: { fold: 2 }, voice: { mode: 'mono' } };
    const snapshotB = { fold: 1, voiceMode: 2 };
    expect(bodyOf({ ...main, morph: { snapshotA: {}, snapshotB, position: 1 } }).params).toMatchObject({
      fold: 8,
      voiceMode: 1,
    });
    expect(bodyOf({ ...main, morph: { snapshotA: {}, snapshotB, position: 0.9 } }).params.fold).toBeCloseTo(2);
    expect(bodyOf({ ...main, morph: { snapshotB, position: 1 } }).params.fold).toBeCloseTo(2);
  });
});

test('a canonical side keeps five selectors inside their lists and every other index as it was stored', () => {
  const side = canonicalSnapshot({
    ...{ voiceMode: 2.6, voiceCount: 9, filterModeB: -1, shapeMode: 1.4 },
    ...{ envModel: 0.7, env1DivAttack: 3.4, modSourceFold: 5, env2Sync: -2 },
    ...{ fold: 1.5, cutoffA: -0.5, _lfo1: { rate: 0.5 }, other: 1 },
  });
  expect(side).toMatchObject({
    ...{ voiceMode: 2, voiceCount: 7, filterModeB: 0, shapeMode: 1 },
    ...{ envModel: 0.7, env1DivAttack: 3.4, modSourceFold: 5, env2Sync: -2 },
    ...{ fold: 1, cutoffA: 0, _lfo1: { rate: 0.5 } },
  });
  const knobs = [...paramTable.filter((row) => row.log !== null).map((row) => row.wire), 'filterLockA', 'filterLockB'];
  expect(Object.keys(side!)).toEqual([...knobs, '_lfo1', 'filterModeA', 'filterModeB', 'voiceCount', 'voiceMode']);
});

describe("the plug-in's copy of a side", () => {
  const fallbacks: SnapshotFallbacks = {
    lfos: [DEFAULT_LFO, DEFAULT_LFO],
    starts: {},
    depths: {},
    absDegrees: [false, false],
  };
  const copy = {
    cutoffA: 0.060789,
    fold: 0.333333,
    voiceCount: 0.285714,
    lfo1Pattern: 0.444444,
    lfo1PhaseOff: 0.951402,
    __seq0_steps: [0.1, 0.5],
    __seq0_ties: [0, 1],
    __seq0_delay: 0.333333,
    __exact: {
      cutoffA: '1234.5678901234567',
      fold: '3.3333333333333335',
      lfo1PhaseOff: '0.95140241128658898',
      __seq0_delay: '0.3333333432674408',
      __seq0_steps: ['0.10000000149011612', '0.9'],
    },
  };
  const side = mergeSnapshotCopy(DEFAULT_VALUES, copy);

  test('is taken over at full precision, except for exact texts that no longer match', () => {
    expect(20 * 1000 ** side.cutoffA).toBeCloseTo(1234.5678901234567, 9);
    expect(side).toMatchObject({ voiceCount: 2, _lfo1: { pattern: 4, phase: 0.95140241128658898 } });
    expect(side._ratioSeq).toMatchObject({
      steps: [0.10000000149011612, 0.5],
      ties: [0, 1],
      stepCount: 2,
      delayDiv: 0.3333333432674408,
    });
  });

  test('goes back untouched wherever the user has changed nothing', () => {
    const json = encodeSnapshot({ ...side, fold: asPosition(0.75) }, fallbacks, 4, copy);
    expect(json).toMatchObject({
      cutoffA: 0.060789,
      voiceCount: 0.285714,
      fold: 0.75,
      __seq0_steps: [0.1, 0.5],
      __seq: 4,
    });
    expect(json.__exact).toEqual({ ...copy.__exact, fold: undefined });
  });

  test('decides the filter locks only when both sides tell theirs', () => {
    const copies = { A: { __lockA: 1, __lockB: 0 }, B: { __lockA: 0 } };
    expect(resolveSideFilterLocks({ A: side, B: side }, copies, { filterLockB: asPosition(1) })).toMatchObject({
      A: { filterLockA: 1, filterLockB: 1 },
      B: { filterLockA: 0, filterLockB: 1 },
    });
  });
});
