import { describe, expect, test } from 'vitest';
import { input, jackWord, output, stagesFor } from '../../src/backplate/jacks';
import { type Grip, normalRoutes, patchDecision } from '../../src/backplate/patching';
import { asPosition, knobParams, knobToPlain, plainToKnob, type SlotSource, type SlotTarget } from '../../src/params';
import { sideOfSound } from '../../src/sound/morph';
import { modulatedPosition, rangeText, routeAllowed, type RouteContext } from '../../src/sound/routes';
import { isCable, readSlot, readSlots } from '../../src/sound/slots';
import type { Sound } from '../../src/sound/sound';
import { near, stateOf, usedSlots } from '../support/presets';

const slots = [
  { source: 'LFO1', target: 'ENV1 decay' },
  { source: 'LFO2', target: 'slot 1 amount' },
  { source: 'pressure', target: 'fold' },
  { source: 'none', target: 'none' },
] as const;

test.each<[SlotSource, SlotTarget, Partial<RouteContext>, boolean]>([
  ['modulator', 'fold bias', {}, true],
  ['modulator', 'cutoff A', {}, false],
  ['modulator', 'fold', { oscType: 'Analog' }, false],
  ['motion 1', 'ratio steps', {}, true],
  ['LFO1', 'ratio steps', {}, false],
  ['LFO1', 'analog ring', { oscType: 'Complex' }, false],
  ['LFO1', 'shape', { oscType: 'Complex', shapeMode: 'Sine' }, false],
  ['LFO1', 'shape', { oscType: 'Analog', shapeMode: 'Sine' }, true],
  ['ENV1', 'ENV2 decay', {}, false],
  ['velocity', 'ENV2 decay', {}, true],
  ['slide', 'fold', {}, false],
  ['key', 'slot 1 amount', {}, false],
  ['key', 'slot 1 amount', { offer: true }, true],
  ['key', 'slot 1 amount', { slots }, true],
  ['ENV2', 'slot 1 amount', { slots }, false],
  ['key', 'slot 2 amount', { slots }, false],
  ['key', 'slot 3 amount', { slots }, false],
  ['key', 'slot 3 amount', { slots, expression: true }, true],
  ['key', 'slot 4 amount', { slots }, false],
])('%s to %s in %j: %s', (source, target, context, allowed) => {
  expect(routeAllowed(source, target, { expression: false, ...context })).toBe(allowed);
});

test('ranges read by the way their source swings', () => {
  expect([
    rangeText(0.25, true),
    rangeText(-0.25, true),
    rangeText(0.25, false),
    rangeText(-0.25, false),
    rangeText(-0.004, true),
  ]).toEqual(['±25', '∓25', '+25', '−25', '0']);
});

test('modulation moves the ratio by octaves and the feedback by plain units', () => {
  const ratio = modulatedPosition('ratio', plainToKnob(knobParams.ratio, 2), 0.4);
  expect(knobToPlain(knobParams.ratio, ratio)).toBeCloseTo(8);
  expect([0.5, 3].map((amount) => modulatedPosition('feedback', asPosition(0.5), amount))).toEqual([0.75, 1]);
});

test('the oscillator decides which jacks its stage has and what they are called', () => {
  const words = (oscType: 'Complex' | 'Analog') =>
    stagesFor(oscType)[1]!
      .jacks.map(({ jack }) => jackWord(jack, { oscType }))
      .join();
  expect(words('Complex')).toBe('MOD,RATIO,RATIO STEPS,FM,FEEDBACK,SHAPE,NOISE');
  expect(words('Analog')).toBe('SYNC,RATIO STEPS,UNISON,DETUNE,WAVE 1,WAVE 2,RATIO 2,LEVEL 2,RING,CROSS,SUB,NOISE');
});

test('normals are listed by target, those without a jack last', () => {
  const sound = stateOf({
    expression: { slideDepth: -0.3 },
    seqLanes: { lane1: { enabled: true, target: 4, stepCount: 5 } },
  });
  expect(normalRoutes(sound).map(({ source, name, text, sounds }) => [source, name, text, sounds])).toEqual([
    ['slide', 'CUTOFF A', '−30', false],
    ['pressure', 'GATE', '+50', false],
    ['motion 2', 'MORPH', '5 steps', true],
  ]);
});

describe('dropping a cable', () => {
  const cable = (slot: number, target: SlotTarget, amount: number) => ({ slot, source: 'LFO1', target, amount });
  const morphing = (a: object[], b: object[]): Sound => ({
    ...stateOf({ mod: a }),
    sides: { A: sideOfSound(stateOf({ mod: a })), B: sideOfSound(stateOf({ mod: b })) },
  });
  const lift = (sound: Sound): Grip => ({ cable: readSlot(sound.values, 0), end: 'in' });
  const outcome = (sound: Sound, grip: Grip, target: SlotTarget) => {
    const decision = patchDecision(grip, input(target), sound);
    if (!('writes' in decision)) return decision.kind;
    return readSlots({ ...sound.values, ...decision.writes })
      .filter(isCable)
      .map(({ slot, target, amount }) => [slot, target, amount]);
  };
  const fromLfo = { jack: output('LFO1') };

  test('from a jack plugs, selects or finds no slot', () => {
    const sound = stateOf({ mod: [cable(1, 'fold', 0.5)] });
    expect(outcome(sound, fromLfo, 'FM')).toEqual(
      near([
        [0, 'fold', 0.5],
        [1, 'FM', 0.25],
      ]),
    );
    expect(outcome(sound, fromLfo, 'fold')).toBe('select');
    expect(outcome(sound, { jack: input('FM') }, 'fold')).toBe('none');
    expect(outcome(stateOf({ mod: usedSlots(16) }), { jack: output('motion 1 step 1') }, 'noise')).toBe('budget');
    expect(outcome(morphing([], [{ slot: 1, source: 'none', target: 'none', amount: 1 }]), fromLfo, 'FM')).toEqual([
      [1, 'FM', 0.25],
    ]);
  });

  test('from a plug moves it, but not onto a twin or its own depth', () => {
    const sound = stateOf({ mod: [cable(1, 'fold', 0.5), cable(2, 'noise', 1)] });
    expect(outcome(sound, lift(sound), 'FM')).toEqual([
      [0, 'FM', 0.5],
      [1, 'noise', 1],
    ]);
    expect((['fold', 'noise', 'slot 1 amount'] as const).map((target) => outcome(sound, lift(sound), target))).toEqual([
      'stay',
      'none',
      'none',
    ]);
  });

  test("at an end of the fader leaves the far side's cable in place", () => {
    const shared = morphing([cable(1, 'fold', 0.5)], [cable(1, 'fold', 1)]);
    expect(outcome(shared, lift(shared), 'FM')).toEqual([
      [0, 'fold', 0],
      [1, 'FM', 0.5],
    ]);
    const apart = morphing([cable(1, 'fold', 0.5), cable(2, 'FM', 0)], [cable(1, 'fold', 0), cable(2, 'FM', 1)]);
    expect(outcome(apart, lift(apart), 'FM')).toEqual([[1, 'FM', 0.5]]);
  });
});
