import { describe, expect, test, vi } from 'vitest';
import { asPosition } from '../../src/params';
import { INIT_STATE } from '../../src/preset/init';
import { checkModSlots } from '../../src/preset/modSlots';
import { presetFolderName, presetLocation, presetSavePath, tavroFileName } from '../../src/preset/paths';
import { presetToPageState, readTavroFile } from '../../src/preset/read';
import { presetText } from '../../src/preset/write';
import { changeLane } from '../../src/sound/lane';
import { readSlot } from '../../src/sound/slots';
import type { PageState, Side } from '../../src/sound/sound';
import { parseWellFormed } from '../../src/util/json';
import { near, plainsOf, presetDocument, randomState, seededRandom, stateOf } from '../support/presets';

function expectPlains(members: object, expected: Record<string, number>) {
  expect(plainsOf(stateOf(members).values, Object.keys(expected))).toEqual(near(expected));
}

describe('reading', () => {
  test('a file without the marker or a name is no preset, silently', () => {
    const warn = vi.spyOn(console, 'warn');
    for (const document of [null, [], presetDocument({ tavro: 'other' }), presetDocument({ name: 3 })])
      expect(readTavroFile(document)).toBeUndefined();
    expect(warn).not.toHaveBeenCalled();
    expect(readTavroFile(presetDocument({ name: '' }))?.name).toBe('Untitled');
  });

  test('half a surrogate pair in a text is read as the replacement character', () => {
    const text = JSON.stringify(presetDocument({ name: 'Pad \ud800', tuning: { intervals: [2], labels: ['\udc00'] } }));
    const preset = readTavroFile(parseWellFormed(text.replace('Pad', '\ud83d\ude00')));
    expect([preset?.name, preset?.tuning?.labels]).toEqual(['\u{1F600} \uFFFD', ['\uFFFD']]);
  });

  test('older members are brought forward', () => {
    expectPlains(
      {
        version: 4,
        oscillator: { shapeMode: 'formant' },
        envelope: { model: 'pluck', decay: 0.5, sustain: 0.9, release: 3 },
        filter: { drive: 0.3, keyTrack: true, sat: 0.7 },
        eq: { lo: 1 },
        modulation: { sources: { fm: 'env', fold: 'unknown' } },
      },
      {
        shapeMode: 1,
        envModel: 0,
        sustain: 0,
        release: 0.5,
        driveA: 0.3,
        keyTrackA: 1,
        filterSatB: 0.7,
        eqLo: 0,
        modSourceFM: 2,
        modSourceFold: 1,
      },
    );
  });

  test('each section of a version 9 file reaches its parameters', () => {
    expectPlains(
      {
        voice: { mode: 'legato', count: 3, octave: -2 },
        oscillator: { ratio: 7, fm: 0.1, foldPlace: 'after', foldType: 'scale', type: 'analog', detune: 50, span: 0.2 },
        envelope3: { attack: 1, trig: 'loop', sync: true, divHold: 4, repeat: 0.5 },
        filterB: { mode: 'bp', cutoff: 900, type: 'ladder' },
        filter: { route: 'parallel', lockB: true, sat: 0.2, satB: 0.4, lpg: 1, lpgSource: 'env3' },
        noise: 0.5,
        expression: { on: 1, slideTarget: 5 },
        velocity: { amp: -0.5 },
        line: { transpose: -7 },
        lfoPair: { link: true, ratio: '3:2' },
        lfo2: { voice: 'free' },
        seqLanes: { lane1: { voice: 'retrig' } },
        modulation: { pitch: { degPeak: 12, source: 'lfo2' } },
      },
      // prettier-ignore
      {
        voiceMode: 2, voiceCount: 3, octave: -2, ratio: 7, fmIndex: 0.1, foldPlace: 1, foldType: 3, oscType: 1, anDetune: 50,
        grSpan: 0.2, env3Attack: 1, env3TrigMode: 2, env3Sync: 1, env3DivHold: 4, env3Repeat: 0.5, filterModeB: 2,
        cutoffB: 900, filterTypeB: 1, filterRoute: 1, filterLockB: 1, filterSat: 0.2, filterSatB: 0.4, lpg: 1, lpgSource: 2,
        noise: 0.5, expression: 1, slideTarget: 5, velAmp: -0.5, lineTranspose: -7, lfoPairMode: 1, lfoLinkRatio: 9,
        lfo2Voice: 2, motion2Voice: 1, pitchDegPeak: 12, modSourcePitch: 1,
      },
    );
  });

  test('bad values are clamped or read as defaults, and never refuse the file', () => {
    const members = {
      voice: { count: 0, mode: 'constructor' },
      oscillator: { type: 'other', fold: 'much' },
      filterA: { cutoff: 50000 },
      lfoPair: { ratio: '9:7' },
      seqLanes: { ratio: { stepCount: 1e9, steps: [2, 'x'], delayDiv: 1 / 3 }, lane1: { stepCount: 0 } },
      groove: { name: 'A', len: 6, notes: [[0, 100, 1]] },
      lfoShapes: {
        lfo1: {
          A: {
            drawn: true,
            name: '',
            points: [
              [0, 0, 0],
              [0.9, 1, 0],
            ],
          },
        },
      },
      tuning: { intervals: [1, 'x'] },
      line: { seed: 7, rollDensity: 99, cells: 'zz' },
    };
    expectPlains(members, { voiceCount: 1, voiceMode: 0, oscType: 0, fold: 1.8, cutoffA: 20000, lfoLinkRatio: 6 });
    const { lanes, groove, lfoShapes, tuning, line } = stateOf(members);
    expect(lanes[0]).toMatchObject({ stepCount: 8, steps: [1, 0, 0, 0, 0, 0, 0, 0], delayDiv: 1 / 3 });
    expect(lanes[1]).toMatchObject({ stepCount: 0, steps: [], ties: [] });
    expect([groove, lfoShapes, tuning, line]).toEqual([null, null, null, { seed: 7, rollDensity: 32 }]);
  });

  // prettier-ignore
  test.each([
    [undefined, { shapeMode: 2, env1TrigMode: 2, keyTrackA: 0.6, velAmp: 0.7, feedback: 0.5 }],
    [4,         { shapeMode: 2, env1TrigMode: 2, keyTrackA: 0.6, velAmp: 0.7, feedback: 0.5 }],
    [5,         { shapeMode: 2, env1TrigMode: 2, keyTrackA: 0.6, velAmp: 0.7, feedback: 0.5 }],
    [6,         { shapeMode: 2, env1TrigMode: 1, keyTrackA: 0.6, velAmp: 0.7, feedback: 0.5 }],
    [7,         { shapeMode: 2, env1TrigMode: 1, keyTrackA: 0.2, velAmp: 0.7, feedback: 0.5 }],
    [8,         { shapeMode: 2, env1TrigMode: 1, keyTrackA: 0.2, velAmp: 0.4, feedback: 0.5 }],
    [9,         { shapeMode: 2, env1TrigMode: 1, keyTrackA: 0.2, velAmp: 0.4, feedback: 0 }],
  ])('a morph side of version %s', (version, expected) => {
    const snapshotA = { shapeMode: 3, env1TrigMode: 1, keyTrackA: 0.2, velAmp: 0.4, feedback: 0 };
    const { sides } = stateOf({ version, morph: { snapshotA, snapshotB: { shapeMode: 2 }, linked: true } });
    expect(sides.A).toMatchObject(near(expected) as object);
    expect(sides.B?.shapeMode).toBe((version ?? 0) < 5 ? 1 : 2);
  });

  test('a side is completed with default indexes, the main order switches and no pinned values', () => {
    const { A } = stateOf({
      filter: { route: 'parallel' },
      morph: { snapshotA: { eqLo: 1, filterSat: 0.3, fold: 7, other: 1 } },
    }).sides;
    expect(A).toMatchObject({
      env1DivHold: 9,
      modSourcePitch: 3,
      voiceCount: 7,
      filterRoute: 1,
      eqLo: 0.5,
      filterSatB: 0.3,
      fold: 1,
    });
    expect(A).not.toHaveProperty('other');
  });

  test('only unlinked sides are reconciled with the main values', () => {
    const members = (linked?: boolean) => ({
      envelope: { delay: 1, sustain: 0.9, trig: 'loop', curveA: 1 },
      morph: {
        linked,
        snapshotA: { env1Delay: 0.1, sustain: 0.2, env1TrigMode: 1, env1CurveA: 0.3 },
        snapshotB: { env1Delay: 0.2, sustain: 0.2, env1CurveA: 0.4 },
      },
    });
    const mended = { env1Delay: 0.5, sustain: 0.9, env1TrigMode: 2 };
    expect(stateOf(members()).sides).toMatchObject({
      A: { ...mended, env1CurveA: 0.3 },
      B: { ...mended, env1CurveA: 0.4 },
    });
    expect(stateOf(members(true)).sides.A).toMatchObject(members().morph.snapshotA);
  });
});

describe('modulation slots', () => {
  const slot = { slot: 3, source: 'LFO1', target: 'fold', amount: 0.8 };

  test.each([
    [{}, 'mod'],
    [[[]], 'mod[0]'],
    [[{ ...slot, slot: 17 }], 'mod[0].slot'],
    [[slot, slot], 'mod[1].slot 3 twice'],
    [[{ ...slot, source: 'LFO3', target: 1 }], 'mod[0].source'],
    [[{ ...slot, target: 'Fold' }], 'mod[0].target'],
    [[{ ...slot, amount: '1' }], 'mod[0].amount'],
    [[{ ...slot, way: 'up' }], 'mod[0].way'],
    [[{ ...slot, side: 'C' }], 'mod[0].side'],
    [[{ ...slot, offset: null }], 'mod[0].offset'],
  ])('%j is refused at %s', (mod, path) => {
    expect(checkModSlots(mod)).toEqual({ ok: false, path });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(readTavroFile(presetDocument({ mod }))).toBeUndefined();
    expect(warn).toHaveBeenLastCalledWith(`tavroFile: refused, ${path} is not a modulation slot`);
    warn.mockRestore();
  });

  test.each([
    ['LFO1', 0.4, 0.4],
    ['ENV1', 0.8, 0],
  ])('a one-way cable from %s', (source, amount, offset) => {
    const { values } = stateOf({ mod: [{ ...slot, source, way: 'one-way', side: 'B' }] });
    expect(readSlot(values, 2)).toEqual(near({ slot: 2, source, target: 'fold', amount, offset, side: 'B' }));
  });
});

describe('writing', () => {
  test('a plain sound leaves the optional members out', () => {
    const document = JSON.parse(presetText('Plain', stateOf({ envFeel: 1 })));
    expect(Object.keys(document).join(' ')).toBe(
      'tavro version envFeel motionCables name voice oscillator envelope envelope2 envelope3 filterA filterB filter ' +
        'noise reverb output lfo1 lfo2 modulation seqLanes glideMode',
    );
    expect(document).toMatchObject({ version: 9, envFeel: 1, motionCables: 1, filterA: { cutoff: 4500 } });
    expect(Object.keys(document.oscillator).join(' ')).toBe(
      'ratio fm fold foldBias feedback shapeMode shape foldChar noiseMix',
    );
    expect(Object.keys(document.filter).join(' ')).toBe('driveA driveB keyTrackA keyTrackB lockA lockB sat');
    expect(Object.keys(document.lfo1).join(' ')).toBe('rate phase delay pattern mode slew enabled');
  });

  test('the ratio lock is written while it is on or degrees are picked, and numbers with 12 digits', () => {
    const plain = stateOf();
    const write = (changes: Partial<PageState>) => JSON.parse(presetText('R', { ...plain, ...changes }));
    expect(write({ picks: [0, 4] }).ratioLock).toMatchObject({
      locked: false,
      selectedDegrees: [
        [0, 0],
        [4, 0],
      ],
    });
    expect(write({ ratioLocked: true }).ratioLock).toMatchObject({ locked: true, selectedDegrees: [[0, 0]] });

    const third = 1 / 3;
    const lane = changeLane(plain.lanes[0], { stepCount: 1, steps: [third], freeRate: 1 + third, delayDiv: third });
    const side: Side = { ...plain.values, fold: asPosition(third), _ratioSeq: { steps: [third] } };
    const { seqLanes, morph } = write({ lanes: [lane, plain.lanes[1]], sides: { A: side, B: side } });
    const rounded = 0.333333333333;
    expect(seqLanes.ratio).toMatchObject({ steps: [rounded], freeRate: 1.33333333333, delayDiv: rounded });
    expect(morph.snapshotA).toMatchObject({ fold: rounded, _ratioSeq: { steps: [rounded] } });
  });

  test('the init sound holds its modulation as two cables', () => {
    expect(JSON.parse(presetText('init', INIT_STATE)).mod).toEqual([
      { slot: 1, source: 'LFO2', target: 'fold', amount: 0.04, offset: 0.04 },
      { slot: 2, source: 'LFO1', target: 'cutoff A', amount: 0.075, offset: 0.075 },
    ]);
  });

  test.each([1, 2, 3, 4, 5, 6])('random sound %d is read back as it was written', (seed) => {
    const state = randomState(seededRandom(seed), seed % 2 === 0);
    const read = presetToPageState(readTavroFile(JSON.parse(presetText('init', state)))!);
    expect(read).toEqual(near(state, 8));
  });
});

test('names become safe paths', () => {
  expect(['  ..My: Pad?  ', '...', 'A/B', undefined].map(tavroFileName)).toEqual([
    'My Pad',
    'untitled',
    'A B',
    'untitled',
  ]);
  expect(['User', './', 'Pads//Soft', '..\\ ..\\x'].map(presetFolderName)).toEqual(['', '', 'Pads/Soft', 'x']);
  expect(presetSavePath('a?', undefined, 'Pads')).toBe('User/Pads/a.tavro');
  expect(presetLocation('C:\\Users\\Virela\\Tavros\\Virela\\User\\Pads\\a.tavro')).toBe('User/Pads/a.tavro');
});
