import { expect } from 'vitest';
import {
  CONTROL_KEYS,
  type ControlKey,
  isPinned,
  knobParams,
  LFO_PATTERNS,
  plainOf,
  plainToControl,
  SLOT_SOURCES,
  SLOT_TARGETS,
  type Values,
} from '../../src/params';
import { INIT_STATE } from '../../src/preset/init';
import { presetToPageState, readTavroFile } from '../../src/preset/read';
import { changeLane } from '../../src/sound/lane';
import { pairOf } from '../../src/sound/lfo';
import { sideOfSound } from '../../src/sound/morph';
import type { Random } from '../../src/sound/scale';
import type { PageState } from '../../src/sound/sound';
import { isNumber, recordOf } from '../../src/util/json';
import { lerp, range } from '../../src/util/numbers';

export const presetDocument = (members: object = {}) => ({
  tavro: 'tavroshq.com',
  version: 9,
  name: 'Test',
  ...members,
});
export const stateOf = (members: object = {}) => presetToPageState(readTavroFile(presetDocument(members))!);

/** Slot objects that use up the first `count` slots with routes that all differ. */
export const usedSlots = (count: number) =>
  range(count).map((slot) => ({ slot: slot + 1, source: SLOT_SOURCES[14 + slot], target: 'noise', amount: 0.1 }));

export const plainsOf = (values: Values, keys: string[]) => recordOf(keys, (key) => plainOf(values, key as ControlKey));

/** A matcher for the same structure with every number close to the given one. */
export function near(expected: unknown, digits = 6): unknown {
  if (isNumber(expected))
    return expect.closeTo(expected, digits - Math.max(0, Math.ceil(Math.log10(Math.abs(expected)))));
  if (Array.isArray(expected)) return expected.map((item) => near(item, digits));
  if (typeof expected !== 'object' || expected === null) return expected;
  return Object.fromEntries(Object.entries(expected).map(([key, value]) => [key, near(value, digits)]));
}

export function seededRandom(seed: number): Random {
  let state = seed;
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let bits = Math.imul(state ^ (state >>> 15), 1 | state);
    bits = (bits + Math.imul(bits ^ (bits >>> 7), 61 | bits)) ^ bits;
    return ((bits ^ (bits >>> 14)) >>> 0) / 2 ** 32;
  };
}

const CONTINUOUS_UNITS = ['ms', 's', 'x', 'Hz', '%', '%r', '±%', 'dB', 'cents', 'partials'];

function randomValues(random: Random): Values {
  return recordOf(CONTROL_KEYS, (key) => {
    const { min, max, unit, default: usual } = knobParams[key];
    const top = unit === 'slotsource' ? SLOT_SOURCES.length - 1 : unit === 'slottarget' ? SLOT_TARGETS.length - 1 : max;
    const plain = lerp(min, top, random());
    const continuous = CONTINUOUS_UNITS.includes(unit) || /^(fmIndex|fold|env\dRepeat)$/.test(key);
    const fixed = isPinned(key) || key === 'envModel' || unit === 'slotway';
    return plainToControl(key, fixed ? usual : continuous ? plain : Math.round(plain));
  });
}

/** A sound in which everything that a preset can hold is set at random. */
export function randomState(random: Random, withSides: boolean): PageState {
  const whole = (count: number) => Math.floor(random() * count);
  const flag = () => random() < 0.5;
  const sound = (): PageState => ({
    ...INIT_STATE,
    values: randomValues(random),
    lfos: pairOf(() => ({
      ...recordOf(['rate', 'phase', 'delay', 'slew', 'attack'], random),
      pattern: whole(LFO_PATTERNS.length),
      mode: whole(3),
      dot: whole(2),
      enabled: flag(),
    })),
    lanes: pairOf((index) =>
      changeLane(INIT_STATE.lanes[index], {
        enabled: flag(),
        stepCount: 1 + whole(8),
        steps: range(8).map(random),
        ties: range(8).map(flag),
        runMode: 2,
        triggerKey: whole(128),
        freeRate: 0.1 + 20 * random(),
        syncDiv: whole(19),
        delayDiv: 1 / 3,
        delayMul: whole(5),
        ...(index === 0 ? { mode: flag() ? 'absolute' : 'bipolar', rankEncoded: flag() } : { target: whole(4) }),
      }),
    ),
  });
  return {
    ...sound(),
    sides: withSides ? { A: sideOfSound(sound()), B: sideOfSound(sound()) } : { A: null, B: null },
    ratioLocked: flag(),
    picks: [0, 1 + whole(2)],
    glideMode: flag() ? 'smooth' : 'step',
    filterKnobs: [flag() ? 'sat' : 'drive', flag() ? 'sat' : 'drive'],
    envFeel: flag() ? 1 : 2,
    groove: {
      name: 'SWING 1',
      len: 4,
      notes: [
        [0, 100, 0.5],
        [1.25, 64, 0.25],
      ],
    },
    lfoShapes: {
      lfo1: {
        A: {
          drawn: true,
          name: 'RISE',
          points: [
            [0, 0, 0.5],
            [1, random(), 0],
          ],
        },
        B: null,
      },
      lfo2: { A: null, B: null },
    },
    tuning: { name: 'three', period: 2, intervals: [1, 1.25, 1.5], labels: ['', '5/4', '3/2'] },
  };
}
