import { expect, test } from 'vitest';
import {
  asPosition,
  CONTROL_KEYS,
  type ControlKey,
  controlToWire,
  KNOB_PARAMS,
  knobParams,
  knobToPlain,
  knobToWire,
  paramByWire,
  paramForKey,
  paramTable,
  plainToControl,
  plainToKnob,
  valueText,
  wireToControl,
} from '../../src/params';

test('the knob table covers the parameters it should', () => {
  expect(KNOB_PARAMS.size).toBe(255);
  expect(paramTable.filter((row) => row.log === null)).toHaveLength(50);
  expect(paramTable.filter((row) => row.log)).toHaveLength(15);
  expect(paramTable.filter((row) => row.morphInputExempt)).toHaveLength(74);
  expect(paramByWire.revSpace).toMatchObject({ enumName: 'kParamRevDecay', aliases: ['revDecay'] });
  expect(paramForKey('cutoff')?.wire).toBe('cutoffA');
  expect(paramForKey('constructor')).toBeUndefined();
});

test('curved knobs pass through their marks', () => {
  expect(knobToPlain(knobParams.cutoffA, asPosition(0.5))).toBeCloseTo(632.456, 3);
  expect([0, 0.3, 0.6, 1].map((p) => knobToPlain(knobParams.ratio, asPosition(p)).toFixed(4))).toEqual([
    '0.5000',
    '1.2247',
    '3.0000',
    '16.0000',
  ]);
  expect(knobToWire('ratio', asPosition(0.6))).toBeCloseTo(2.5 / 15.5, 12);
  expect(controlToWire('voiceCount', plainToControl('voiceCount', 3))).toBe(2 / 7);
});

test('every value comes back from the wire as it went', () => {
  for (const key of CONTROL_KEYS) {
    const { min, max } = knobParams[key];
    for (const share of [0, 0.13, 0.5, 0.9, 1]) {
      const value = plainToControl(key, min + share * (max - min));
      expect(wireToControl(key, controlToWire(key, value)), key).toBeCloseTo(value, 9);
    }
  }
});

test.each<[ControlKey, number, string]>([
  ['cutoffA', 632.46, '632 Hz'],
  ['cutoffA', 999.7, '1.0 kHz'],
  ['ratio', 3, '3.0x'],
  ['attack', 0.008, '3 ms'],
  ['release', 5, '1.8 s'],
  ['env1Hold', 0.5, '500 ms'],
  ['eqLo', 0.5, '+6 dB'],
  ['gain', 1, '+0.0 dB'],
  ['gain', 0, '-60.0 dB'],
  ['resonanceA', 0.95, '100%'],
  ['feedback', 0.25, '+25%'],
  ['feedback', -0.001, '0%'],
  ['pitchDegPeak', -3, '-3'],
  ['fmIndex', 0.04, '0.04'],
  ['fold', 1.8, '1.8'],
  ['env2DivHold', 15, '1 bar'],
  ['mod1Target', 57, 'sat B'],
  ['mod1Target', 58, 'none'],
  ['mod1Source', 29, 'motion 2 step 8'],
])('%s at %d reads %s', (key, plain, text) => {
  expect(valueText(knobParams[key], plainToKnob(knobParams[key], plain))).toBe(text);
});
