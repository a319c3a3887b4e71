// A seeded walk through what a user does, after each step of which the page must show what the plug-in plays.
import type { Browser, Locator } from 'playwright-core';
import { expect } from 'vitest';
import generated from '../../src/generated/parameters.json';
import { clockOf } from '../../src/modules/lfos/clock';
import {
  CONTROL_KEYS,
  type ControlKey,
  controlToPosition,
  isFilterLock,
  isParamKey,
  knobParams,
  LFO_PATTERNS,
  paramByWire,
  plainToControl,
  valueText,
  type Values,
} from '../../src/params';
import { writeTavroFile } from '../../src/preset/write';
import { oscillatorOf, sourceName, targetName } from '../../src/sound/routes';
import { isCable, readSlots } from '../../src/sound/slots';
import { recordOf } from '../../src/util/json';
import { Editor, test } from '../support/editor';
import { SAMPLE_RATE } from '../support/pluginHost';
import { presetDocument, randomState, seededRandom } from '../support/presets';

const SEED = Number(process.env.VIRELA_WALK_SEED ?? 13);
const STEPS = Number(process.env.VIRELA_WALK_STEPS ?? 40);
/** Knob positions closer than this are the same; the plug-in sends single-precision floats. */
const SAME_POSITION = 1e-5;
/** What an ear or an eye can tell apart, in parts of a knob's travel; rounding stays far below it. */
const NOTICEABLE = 1e-4;

type Row = (typeof generated.params)[number];

/** Sliders are named after their parameters; the few that are not have no row of their own. */
const KEY_BY_NAME = new Map(
  CONTROL_KEYS.filter((key) => isParamKey(key)).map((key) => [paramByWire[key as keyof typeof paramByWire].name, key]),
);
/** The LFOs' sliders, which show a parameter of 0..1 each. */
const LFO_FIELD_KEYS: Record<string, string> = {
  rate: 'Rate',
  phase: 'PhaseOff',
  slew: 'Slew',
  delay: 'Delay',
  attack: 'Attack',
};
const LFO_KEY_BY_NAME = new Map(
  [1, 2].flatMap((lfo) =>
    Object.entries(LFO_FIELD_KEYS).map(([field, suffix]) => [`LFO ${lfo} ${field}`, `lfo${lfo}${suffix}`]),
  ),
);

/** One thing that the page shows, as a user reads it: a value's text, a word, a choice or a lit button. */
interface Reading {
  name: string;
  text: string;
  /** The position of a slider over 0..1. */
  position?: number;
}

/** Everything that the page shows, named by its controls, in the order of the page. */
async function readout({ page }: Editor): Promise<Reading[]> {
  const readings = await page.evaluate(() => {
    const visible = (element: Element) => element.getClientRects().length > 0;
    const found: { name: string; text: string; position?: number }[] = [];
    const attribute = (element: Element, name: string) => element.getAttribute(name) ?? '';
    const selector = '[role="slider"], [role="radiogroup"], [role="switch"], button, [role="status"]';
    for (const element of document.querySelectorAll(selector)) {
      const role = attribute(element, 'role');
      if (!visible(element) || role === 'radio') continue;
      // A word without a name of its own takes its group's, as a screen reader says it.
      const group = element.parentElement?.closest('[role="group"][aria-label]');
      const name =
        attribute(element, 'aria-label') ||
        (group && attribute(group, 'aria-label')) ||
        attribute(element, 'data-tip') ||
        role;
      if (role === 'slider') {
        const text = attribute(element, 'aria-valuetext');
        // Sliders over 0..1 show a knob position; the others count whole things, which their text shows.
        const positioned = attribute(element, 'aria-valuemin') === '0' && attribute(element, 'aria-valuemax') === '1';
        found.push({ name, text, ...(positioned && { position: Number(attribute(element, 'aria-valuenow')) }) });
      } else if (role === 'radiogroup') {
        const chosen = element.querySelector('[role="radio"][aria-checked="true"]');
        found.push({ name, text: chosen?.textContent ?? 'none' });
      } else {
        const lit = ['aria-pressed', 'aria-checked'].map((state) => attribute(element, state)).join('');
        found.push({ name, text: `${element.textContent ?? ''}${lit && ` (${lit})`}` });
      }
    }
    return found;
  });
  const seen = new Map<string, number>();
  return readings.map((reading) => {
    const count = (seen.get(reading.name) ?? 0) + 1;
    seen.set(reading.name, count);
    return count === 1 ? reading : { ...reading, name: `${reading.name} #${count}` };
  });
}

type Side = Record<string, unknown> & { __exact?: Record<string, string> };

/** A side's plain value of a parameter: its exact text where it has one, else its normalised value. */
function sidePlain(side: Side | undefined, row: Row) {
  const exact = Number(side?.__exact?.[row.key]);
  const wire = side?.[row.key];
  if (Number.isFinite(exact)) return exact;
  return typeof wire === 'number' ? row.min + wire * (row.max - row.min) : undefined;
}

/** The value that the engine plays: the blend of its two sides at its fader, by the engine's rules. */
function playedPlain(row: Row, live: number, sides: Side[], fader: number) {
  if (row.pinned) return row.default;
  const [a, b] = sides.map((side) => sidePlain(side, row));
  if (!row.morphed || a === undefined || b === undefined) return live;
  if (a === b) return a;
  if (row.discrete) return fader < 0.5 ? a : b;
  if (row.geometric && a > 0 && b > 0) return a * (b / a) ** fader;
  return a + (b - a) * fader;
}

/** Where a plain value of a parameter lies along its knob, or along its range where it has none. */
function positionOf(row: Row, plain: number) {
  const key = row.key as ControlKey;
  if (CONTROL_KEYS.includes(key) && !isFilterLock(key)) return controlToPosition(key, plainToControl(key, plain));
  return (plain - row.min) / (row.max - row.min);
}

/** What the plug-in holds: the values that it plays, its sides and the name that it keeps for the sound. */
async function held(editor: Editor) {
  const stored = await editor.storedState();
  const { plain } = await editor.host.ask('params');
  const sides: Side[] = [stored.snapshotADsp, stored.snapshotBDsp];
  const fader = Math.min(Math.max(plain.crossfader!, 0), 1);
  const played = Object.fromEntries(
    generated.params.map((row) => [
      row.key,
      sides.every(Boolean) ? playedPlain(row, plain[row.key]!, sides, fader) : plain[row.key]!,
    ]),
  );
  const values = recordOf(CONTROL_KEYS, (key) => (isFilterLock(key) ? 0 : plainToControl(key, played[key]!))) as Values;
  return { stored, played, values, sides };
}

/** A setting with each of its numbers in steps coarser than rounding, such as a lane's rate or an LFO's. */
function coarseNumbers(setting: unknown): unknown {
  if (typeof setting === 'number') return Math.round(setting / NOTICEABLE);
  if (Array.isArray(setting)) return setting.map(coarseNumbers);
  if (setting === null || typeof setting !== 'object') return setting;
  return Object.fromEntries(Object.entries(setting).map(([key, value]) => [key, coarseNumbers(value)]));
}

/** A side's lanes and locks, which the fader brings in as it reaches the side. */
const laneFields = (side: Side) =>
  coarseNumbers(Object.entries(side).filter(([key]) => key.startsWith('__') && !['__seq', '__exact'].includes(key)));

/** What a user could notice of the sound, in steps coarser than rounding: the values it plays and its sides. */
function heard({ stored, played, sides }: Awaited<ReturnType<typeof held>>) {
  const coarse = (row: Row, plain: number | undefined) =>
    plain === undefined ? null : Math.round(positionOf(row, plain) / NOTICEABLE);
  const rows = generated.params.filter((row) => !row.legacy && !row.pinned);
  return {
    played: rows.map((row) => coarse(row, played[row.key])),
    sides: sides.map((side) => side && [rows.map((row) => coarse(row, sidePlain(side, row))), laneFields(side)]),
    settings: ['ratioSeq', 'seqLane1', 'lfo1', 'lfo2', 'glideMode', 'ratioLocked', 'selectedDegrees', 'lfoShapes'].map(
      (key) => coarseNumbers(stored[key]),
    ),
  };
}

/** The first thing that the page shows otherwise than the plug-in holds it, or null. */
async function firstDisagreement(editor: Editor, mirror: Editor): Promise<string | null> {
  await editor.settle();
  const [readings, holding] = [await readout(editor), await held(editor)];
  const { stored, played, values } = holding;
  for (const { name, text, position } of readings) {
    const key = KEY_BY_NAME.get(name) as ControlKey | undefined;
    const lfoKey = LFO_KEY_BY_NAME.get(name);
    if (position === undefined || !(key || lfoKey)) continue;
    const expected: number = key ? controlToPosition(key, values[key]) : played[lfoKey!]!;
    if (Math.abs(position - expected) > SAME_POSITION) {
      const playing = key ? valueText(knobParams[key], controlToPosition(key, values[key])) : String(expected);
      return `${name} shows ${text} (at ${position}), the plug-in plays ${playing} (at ${expected})`;
    }
  }
  const words = new Map(readings.map(({ name, text }) => [name, text]));
  const drawn = JSON.parse(stored.lfoShapes ?? '{}') as Record<string, unknown>;
  for (const lfo of [1, 2]) {
    const clock = clockOf({ mode: Math.round(played[`lfo${lfo}Mode`]!), dot: Math.round(played[`lfo${lfo}Dot`]!) });
    const shownClock = [...words.keys()].find((name) => name.startsWith(`LFO ${lfo} clock: `));
    if (shownClock && shownClock !== `LFO ${lfo} clock: ${clock}`)
      return `the clock word reads ${shownClock}, the plug-in plays LFO ${lfo} ${clock}`;
    const pattern = LFO_PATTERNS[Math.round(played[`lfo${lfo}Pattern`]!)];
    const shownPattern = words.get(`LFO ${lfo} pattern`);
    if (!JSON.stringify(drawn[`lfo${lfo}`] ?? null).includes('"drawn":true') && shownPattern !== pattern)
      return `LFO ${lfo}'s pattern reads ${shownPattern}, the plug-in plays ${pattern}`;
  }

  const cables = readSlots(values)
    .filter(isCable)
    .map((slot) => [
      `${sourceName(slot.source)} to ${targetName(slot.target, oscillatorOf(values))}`,
      String(Number(slot.amount.toFixed(3))),
    ]);
  if (await isBack(editor)) {
    const shownCables = await editor.page
      .locator('.cable-row[role="slider"]')
      .evaluateAll((list) => list.map((row) => [row.getAttribute('aria-label'), row.getAttribute('aria-valuenow')]));
    if (JSON.stringify(shownCables) !== JSON.stringify(cables))
      return `the cables read ${JSON.stringify(shownCables)}, the plug-in has ${JSON.stringify(cables)}`;
  }
  const name = await editor.page.locator('.preset-name [role="status"]').textContent();
  const [bare, marked] = [name?.replace(/ \*$/, ''), name?.endsWith(' *')];
  if (bare !== stored.presetName) return `the name reads ${bare}, the plug-in keeps ${stored.presetName}`;
  if (marked !== (stored.presetModified === true))
    return `the name is ${marked ? '' : 'not '}marked modified, the plug-in has ${stored.presetModified}`;
  const sides = [stored.snapshotADsp, stored.snapshotBDsp].map((side) => String(side !== undefined));
  const pressed = ['A', 'B'].map((letter) => words.get(`Capture ${letter}`)?.endsWith('(true)') ?? false);
  if (JSON.stringify(pressed.map(String)) !== JSON.stringify(sides))
    return `the sides held read ${pressed}, the plug-in holds ${sides}`;

  // Every other word, choice and lamp, against the page of a second plug-in that has just been given this one's state.
  const { state } = await editor.host.ask('saveState');
  await mirror.host.ask('loadState', { state });
  await mirror.settle();
  const fresh = new Map((await readout(mirror)).map((reading) => [reading.name, reading]));
  for (const reading of readings) {
    // The folder beside the preset's name comes from the list of presets, which a new page reads only when asked, and
    // a notice that all sixteen cables are in use answers an edit that the plug-in never saw.
    if (reading.name === 'preset.name' || reading.text === FULL_NOTICE) continue;
    const other = fresh.get(reading.name);
    const apart = (other?.position ?? 0) - (reading.position ?? 0);
    if (!other) return `the page shows ${reading.name} (${reading.text}), which a page given its state does not`;
    if (other.text !== reading.text || Math.abs(apart) > NOTICEABLE)
      return `${reading.name} reads ${reading.text}, a page given the plug-in's state reads ${other.text}`;
  }
  const missing = [...fresh.keys()].find((name) => !readings.some((reading) => reading.name === name));
  return missing ? `the page lacks ${missing}, which a page given its state shows` : null;
}

const isBack = async ({ page }: Editor) => (await page.locator('.backplate').count()) > 0;

/** Opens the list of presets on the user's folder and clicks one of them. */
async function choosePreset(editor: Editor, name: string) {
  const { page } = editor;
  await page.locator('.preset-name').click();
  await editor.settle();
  const dialog = page.getByRole('dialog');
  for (const folder of ['USER', 'User']) {
    const row = dialog.getByRole('button', { name: folder, exact: true });
    if ((await row.getAttribute('aria-expanded')) !== 'true') await row.click();
  }
  await dialog.getByRole('button', { name, exact: true }).click();
}

/** What the user sees of the page and hears of the sound, in steps coarser than rounding. */
async function noticeable(editor: Editor) {
  const readings = (await readout(editor)).map(({ name, text, position }) => [
    name,
    text,
    position === undefined ? null : Math.round(position / NOTICEABLE),
  ]);
  return JSON.stringify([readings, heard(await held(editor))]);
}

test('after every step of a walk the page shows what the plug-in plays', async ({ editor, browser }) => {
  console.log(`The walk's seed is ${SEED}, its length ${STEPS}; VIRELA_WALK_SEED and VIRELA_WALK_STEPS set others.`);
  const random = seededRandom(SEED);
  editor.framed = process.env.FRAMED !== '0';
  const mirror = await openMirror(browser, editor);
  for (const library of [editor, mirror]) {
    library.writePreset('User/Glass Pad.tavro', presetDocument({ name: 'Glass Pad', oscillator: { fold: 3 } }));
    library.writePreset('User/Wild.tavro', writeTavroFile('Wild', randomState(seededRandom(SEED), true)));
    library.writePreset('User/Wilder.tavro', writeTavroFile('Wilder', randomState(seededRandom(SEED + 1), true)));
    library.writePreset(
      'User/Analog.tavro',
      presetDocument({ name: 'Analog', oscillator: { type: 'analog', fold: 2 } }),
    );
  }
  try {
    await walk(editor, mirror, random);
  } finally {
    expect(await mirror.finish()).toEqual([]);
  }
});

async function walk(editor: Editor, mirror: Editor, random: () => number) {
  const { page } = editor;
  const pick = <T>(items: readonly T[]) => items[Math.floor(random() * items.length)]!;

  const knobs = async () => {
    const labels = await page
      .locator('[role="slider"]:visible')
      .evaluateAll((sliders) => sliders.map((slider) => slider.getAttribute('aria-label')));
    return labels.filter(
      (label) => (KEY_BY_NAME.has(label!) || LFO_KEY_BY_NAME.has(label!)) && label !== paramByWire.crossfader.name,
    );
  };
  const slider = (label: string) => page.getByRole('slider', { name: label, exact: true }).first();
  const button = (tip: string) => page.locator(`[data-tip^="${tip}"]`).first();
  const plate = async (side: 'front' | 'back') => {
    if ((await isBack(editor)) === (side === 'back')) return;
    await page.getByRole('radiogroup', { name: 'Plate side' }).getByRole('radio', { name: side }).click();
    // The jacks are read as soon as the plate has turned.
    await page.locator(side === 'back' ? '.backplate' : '.plate [data-face="front"]').waitFor();
    await editor.settle();
  };
  /**
   * Ends a run of wheel notches or keys, whose undo step the page leaves open for a moment in case more follow, as a
   * user does who turns to another window.
   */
  const endStepRun = async () => {
    await page.evaluate(() => dispatchEvent(new Event('blur')));
    await editor.settle();
  };
  const stepHistory = async (which: 'Undo' | 'Redo') => {
    const control = button(which === 'Undo' ? 'history.undo' : 'history.redo');
    await endStepRun();
    if (await control.isDisabled()) return `found ${which} unavailable`;
    const before = await noticeable(editor);
    await control.click();
    await editor.settle();
    // A step of the history that changes nothing the user sees or hears should not have been offered.
    if ((await noticeable(editor)) === before) throw new Error(`${which} changed nothing that shows or sounds`);
    return `pressed ${which}`;
  };
  /**
   * The target plug of a listed cable, if it is drawn. Cables of one label (all into a slot's depth read alike) are told
   * apart by their order, which the list and the plugs share; a silent cable is listed but not drawn.
   */
  const plugOf = async (row: Locator) => {
    const label = (await row.getAttribute('aria-label'))!;
    const [place, drawn] = await row.evaluate((chosen, name) => {
      const alike = [...document.querySelectorAll(`.cable-row[role="slider"]`)].filter(
        (other) => other.getAttribute('aria-label') === name && other.getAttribute('aria-valuetext') !== 'silent',
      );
      return [alike.indexOf(chosen), alike.length];
    }, label);
    const plugs = editor.button(`Target plug of ${label}`);
    return place >= 0 && (await plugs.count()) === drawn ? plugs.nth(place) : undefined;
  };
  const capture = async (letter: string) => {
    await plate('front');
    await page.getByRole('button', { name: `Capture ${letter}`, exact: true }).click();
    return `captured side ${letter}`;
  };

  const actions: Record<string, () => Promise<string>> = {
    async drag() {
      await plate('front');
      const label = pick(await knobs());
      const y = Math.round((random() - 0.5) * 200);
      await editor.drag(slider(label), { x: 0, y });
      return `dragged ${label} by ${y} pixels`;
    },
    async wheel() {
      await plate('front');
      const label = pick(await knobs());
      const notches = 1 + Math.floor(random() * 3);
      await slider(label).hover();
      for (let notch = 0; notch < notches; notch++) await page.mouse.wheel(0, random() < 0.5 ? -100 : 100);
      return `turned the wheel ${notches} notches over ${label}`;
    },
    async keys() {
      await plate('front');
      const label = pick(await knobs());
      const key = pick(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight']);
      await slider(label).focus();
      await page.keyboard.press(key);
      return `pressed ${key} on ${label}`;
    },
    async word() {
      await plate('front');
      const tip = pick(WORD_TIPS);
      const words = page.locator(`button[data-tip="${tip}"]:visible`);
      const count = await words.count();
      if (count === 0) return `found no ${tip} word`;
      const word = words.nth(Math.floor(random() * count));
      const text = await word.textContent();
      await word.click();
      return `clicked the word ${text} (${tip})`;
    },
    capture: () => capture(pick(['A', 'B'])),
    async recapture() {
      // Capture, edit, capture: the edit has to land in the side that was held first, as the engine puts it there.
      const [first, second] = pick([
        ['A', 'B'],
        ['B', 'A'],
      ]);
      await capture(first!);
      const edit = await actions.drag!();
      await capture(second!);
      return `captured side ${first}, ${edit}, captured side ${second}`;
    },
    async fader() {
      await plate('front');
      const fader = slider(paramByWire.crossfader.name);
      const x = Math.round((random() - 0.5) * 160);
      await editor.drag(fader, { x, y: 0 });
      return `moved the fader by ${x} pixels`;
    },
    async preset() {
      const name = pick(['Glass Pad', 'Wild', 'next', 'previous']);
      if (name === 'next' || name === 'previous') {
        const arrow = button(name === 'next' ? 'preset.next' : 'preset.prev');
        await arrow.click();
        if (await page.getByText('unsaved, press again').isVisible()) await arrow.click();
        return `stepped to the ${name} preset`;
      }
      await choosePreset(editor, name);
      return `loaded ${name}`;
    },
    undo: () => stepHistory('Undo'),
    redo: () => stepHistory('Redo'),
    async late() {
      // Clicks and edits made while the plug-in's answers are kept from the page: each goes out before any answer.
      const first = pick(['Undo', 'Undo', 'Redo', 'preset', 'refused'] as const);
      const parts: string[] = [];
      await endStepRun();
      if (first === 'preset' || first === 'refused') {
        // The sound's answer is held from the moment the page sends it; a refused one the plug-in cannot read.
        editor.lose = (message) => {
          if (message.name !== '__applyPatch') return false;
          editor.holdScripts(true);
          if (first === 'preset') return false;
          const { gen } = JSON.parse(String(message.value)) as { gen: number };
          void editor.host.ask('message', { name: '__applyPatch', value: JSON.stringify({ gen }) });
          return true;
        };
        try {
          parts.push(`${first === 'refused' ? 'refused: ' : ''}${await actions.preset!()}`);
        } finally {
          editor.lose = () => false;
        }
      }
      editor.holdScripts(true);
      try {
        const more = Math.floor(random() * 3);
        for (const name of [first, ...Array.from({ length: more }, () => pick(LATE_EDITS))]) {
          if (name === 'preset' || name === 'refused') continue;
          if (name !== 'Undo' && name !== 'Redo') {
            parts.push(await actions[name]!());
            continue;
          }
          const control = button(name === 'Undo' ? 'history.undo' : 'history.redo');
          if (await control.isDisabled()) {
            parts.push(`found ${name} unavailable`);
          } else {
            await control.click();
            parts.push(`pressed ${name}`);
          }
        }
      } finally {
        editor.holdScripts(false);
      }
      await editor.settle();
      const dismiss = editor.button('Dismiss');
      if (await dismiss.isVisible()) {
        parts.push('dismissed the notice');
        await dismiss.click();
        await editor.settle();
      }
      return `while the answers were late: ${parts.join(', ')}`;
    },
    async across() {
      // A press on a knob that a preset's late answer comes in during; what follows the load is an undo step of its own.
      await plate('front');
      const label = pick(await knobs());
      const name = pick(['Glass Pad', 'Wild', 'Wilder', 'Analog']);
      let read: string | undefined;
      editor.lose = (message) => message.name === '__readPreset' && ((read = JSON.stringify(message)), true);
      try {
        await choosePreset(editor, name);
      } finally {
        editor.lose = () => false;
      }
      if (await page.getByRole('dialog').isVisible()) await page.keyboard.press('Escape');
      if (read === undefined) return `found ${name} loaded without reading its file`;
      const { x, y, width, height } = (await slider(label).boundingBox())!;
      const [first, second] = [0, 0].map(() => Math.round((random() - 0.5) * 120));
      await page.mouse.move(x + width / 2, y + height / 2);
      await page.mouse.down();
      await page.mouse.move(x + width / 2, y + height / 2 + first!, { steps: 3 });
      await editor.host.ask('message', { text: read });
      await editor.settle();
      const during = await firstDisagreement(editor, mirror);
      if (during) throw new Error(`with the knob still held after ${name} loaded: ${during}`);
      const loaded = await noticeable(editor);
      await page.mouse.move(x + width / 2, y + height / 2 + first! + second!, { steps: 3 });
      await page.mouse.up();
      await editor.settle();
      const what = `pressed ${label}, moved it ${first} pixels, ${name} loaded, moved it ${second} more and let go`;
      const after = await firstDisagreement(editor, mirror);
      if (after) throw new Error(`after the knob was let go: ${after}`);
      const ended = await noticeable(editor);
      if (ended === loaded) return what;
      // One Undo takes back exactly what the press did after the load, and Redo brings it back.
      await button('history.undo').click();
      await editor.settle();
      if ((await noticeable(editor)) !== loaded)
        throw new Error(`${what}: Undo did not bring back ${name} as it loaded`);
      await button('history.redo').click();
      await editor.settle();
      if ((await noticeable(editor)) !== ended)
        throw new Error(`${what}: Redo did not bring back the end of the press`);
      return `${what}, then Undo and Redo`;
    },
    async look() {
      // How the editor looks is no edit: it must leave what Undo and Redo offer as it was.
      const offered = () =>
        Promise.all(['history.undo', 'history.redo'].map(async (tip) => !(await button(tip).isDisabled())));
      await endStepRun();
      const before = await offered();
      let what = 'switched the theme';
      if (random() < 0.5) await button('theme').click();
      else {
        await page.locator('body').click({ position: { x: 5, y: 760 } });
        await page.keyboard.press('Tab');
        what = 'turned the plate with Tab';
      }
      await editor.settle();
      const after = await offered();
      if (JSON.stringify(after) !== JSON.stringify(before))
        throw new Error(`Undo and Redo offered ${before}, then ${after} after the editor ${what}`);
      return what;
    },
    async cable() {
      await plate('back');
      const rows = page.locator('.cable-row[role="slider"]');
      const count = await rows.count();
      const labels = await page
        .getByRole('button')
        .evaluateAll((jacks) => jacks.map((jack) => jack.getAttribute('aria-label') ?? ''));
      const ending = (end: string) => labels.filter((label) => label.endsWith(end));
      const choice = random();
      if (count === 0 || choice < 0.3) {
        const [from, to] = [pick(ending(' output')), pick(ending(' input'))];
        if (from === undefined || to === undefined) throw new Error(`the back plate shows no jacks: ${labels}`);
        await editor.drag(editor.button(from), editor.button(to));
        return `patched ${from} to ${to}`;
      }
      const row = rows.nth(Math.floor(random() * count));
      const label = (await row.getAttribute('aria-label'))!;
      const plug = await plugOf(row);
      if (choice < 0.45 && plug) {
        await editor.drag(plug, { x: 0, y: 200 });
        return `pulled out the cable ${label}`;
      }
      await row.hover();
      await page.mouse.wheel(0, random() < 0.5 ? -100 : 100);
      return `turned the wheel over the cable ${label}`;
    },
  };
  const weights: [keyof typeof actions, number][] = [
    ['drag', 4],
    ['wheel', 3],
    ['keys', 2],
    ['word', 2],
    ['capture', 3],
    ['recapture', 2],
    ['fader', 3],
    ['preset', 3],
    ['undo', 3],
    ['redo', 2],
    ['cable', 2],
    ['look', 2],
    ['late', 4],
    ['across', 3],
  ];
  const deck = weights.flatMap(([name, weight]) => Array<keyof typeof actions>(weight).fill(name));

  expect(await firstDisagreement(editor, mirror), 'on opening').toBeNull();
  const done: string[] = [];
  const failure = (step: number, what: string, problem: string) =>
    `step ${step} (${what}) of seed ${SEED}: ${problem}; the steps before it: ${done.join('; ') || 'none'}`;
  for (let step = 1; step <= STEPS; step++) {
    const name = pick(deck);
    let what: string;
    try {
      what = await actions[name]!();
    } catch (error) {
      throw new Error(failure(step, name, String(error)), { cause: error });
    }
    expect(await firstDisagreement(editor, mirror), failure(step, what, 'the page disagrees')).toBeNull();
    done.push(what);
  }
}

/** What the walk does while the plug-in's answers are late, besides Undo and Redo. */
const LATE_EDITS = ['Undo', 'Undo', 'Redo', 'drag', 'wheel', 'keys', 'word', 'capture', 'fader', 'cable'] as const;

/** What a lane says in place of its target when it could not have a cable of its own. */
const FULL_NOTICE = '16 IN USE';

/** Words and choices that step a setting of the sound. */
const WORD_TIPS = [
  'lfo.clock',
  'lfo.shape.next',
  'lfo.shape.prev',
  'lfo.voice',
  'filter.type',
  'filter.hp',
  'filter.lp',
  'env.trigger',
  'env.time',
  'fold.character',
  'osc.wave',
  'voice.mono',
  'voice.poly',
  'gate.switch',
  'gate.lock',
  'filter.lock',
  'glide.mode',
  'mod.source',
  'lfo.enable',
  'seq.enable.1',
  'seq.enable.2',
  'seq.random',
  'seq.delay.next',
];

/** A second instance of the plug-in with its page open, to be given the walk's state as a host would load it. */
async function openMirror(browser: Browser, editor: Editor): Promise<Editor> {
  const mirror = new Editor(
    await browser.newContext({ viewport: editor.page.viewportSize()!, reducedMotion: 'reduce' }),
  );
  await mirror.open();
  return mirror;
}

/** The fader moved while the plug-in's answer to an Undo, a Redo or a sound is still on its way stays where it went. */
for (const step of ['refused', 'undo', 'redo', 'loaded'] as const)
  for (const x of [-40, 40])
    test(`a fader move of ${x} px while the answer to ${step} is late shows what plays`, async ({
      editor,
      browser,
    }) => {
      const mirror = await openMirror(browser, editor);
      try {
        const fader = editor.page.getByRole('slider', { name: paramByWire.crossfader.name, exact: true }).first();
        const fold = editor.page.getByRole('slider', { name: 'Fold', exact: true }).first();
        await editor.drag(fader, { x: 30, y: 0 });
        await editor.drag(fold, { x: 0, y: -40 });
        if (step === 'redo') {
          await editor.button('Undo').click();
          await editor.settle();
        }
        expect(await firstDisagreement(editor, mirror)).toBeNull();
        if (step === 'refused' || step === 'loaded') {
          // The sound's answer is held back; a refused one is answered by the plug-in as a sound it cannot read.
          editor.lose = (message) => {
            if (message.name !== '__applyPatch') return false;
            editor.holdScripts(true);
            if (step === 'loaded') return false;
            const { gen } = JSON.parse(String(message.value)) as { gen: number };
            void editor.host.ask('message', { name: '__applyPatch', value: JSON.stringify({ gen }) });
            return true;
          };
          await editor.importPreset(presetDocument({ oscillator: { fold: 7 } }));
        } else {
          editor.holdScripts(true);
          await editor.button(step === 'undo' ? 'Undo' : 'Redo').click();
        }
        editor.lose = () => false;
        await editor.drag(fader, { x, y: 0 });
        editor.holdScripts(false);
        await editor.settle();
        const dismiss = editor.button('Dismiss');
        if (await dismiss.isVisible()) await dismiss.click();
        await editor.settle();
        expect(await firstDisagreement(editor, mirror)).toBeNull();
      } finally {
        expect(await mirror.finish()).toEqual([]);
      }
    });

/**
 * A capture pressed after Undos whose answers are late lands after them, on the sound that they bring, as the plug-in
 * takes it: the states that the answers bring leave the captured side as it is.
 */
for (const [before, undos, letter] of [
  ['the sound it opens with', 1, 'B'],
  ['the sound it opens with', 2, 'A'],
  ['a preset without sides', 1, 'A'],
  ['a preset without sides', 2, 'B'],
] as const)
  test(`a capture of side ${letter} after ${undos} late Undos from ${before} counts and shows what plays`, async ({
    editor,
    browser,
  }) => {
    const mirror = await openMirror(browser, editor);
    try {
      const knob = (name: string) => editor.page.getByRole('slider', { name, exact: true }).first();
      const capture = (side: string) => editor.button(`Capture ${side}`);
      if (before === 'the sound it opens with') {
        await editor.drag(knob('Glide'), { x: 0, y: -50 });
      } else {
        await capture('A').click();
        await editor.drag(knob(paramByWire.crossfader.name), { x: 40, y: 0 });
        await editor.drag(knob('Glide'), { x: 0, y: -50 });
        await capture('B').click();
        await editor.importPreset(presetDocument({ oscillator: { fold: 3 } }));
      }
      await editor.drag(knob('Fold'), { x: 0, y: -40 });
      expect(await firstDisagreement(editor, mirror)).toBeNull();
      editor.holdScripts(true);
      for (let press = 0; press < undos; press++) await editor.button('Undo').click();
      // The plug-in has stepped, and has played on long enough to take a capture.
      await expect.poll(() => editor.sent.filter(({ name }) => name === '__undo').length).toBe(undos);
      await editor.host.ask('render', { frames: SAMPLE_RATE / 5 });
      await capture(letter).click();
      editor.holdScripts(false);
      await editor.settle();
      expect(await capture(letter).getAttribute('aria-pressed')).toBe('true');
      expect(await firstDisagreement(editor, mirror)).toBeNull();
    } finally {
      expect(await mirror.finish()).toEqual([]);
    }
  });

/**
 * A state that the plug-in sent before it took a later request, an Undo pressed before the answer came, is not the
 * state that it holds by the time the page reads it: the page does not send that state's sides back over what the
 * request brought.
 */
for (const first of ['an Undo', 'a sound that the plug-in refuses'] as const)
  test(`${first} and an Undo, both before any answer, back to a sound with one side, show what plays`, async ({
    editor,
    browser,
  }) => {
    const mirror = await openMirror(browser, editor);
    try {
      // A sound of one side, then one with two, whose state the next step brings.
      await editor.importPreset(presetDocument({ oscillator: { fold: 3 } }));
      await editor.button('Capture B').click();
      await editor.settle();
      await editor.importPreset(writeTavroFile('Wild', randomState(seededRandom(SEED), true)));
      if (first === 'an Undo')
        await editor.drag(editor.page.getByRole('slider', { name: 'Fold' }).first(), { x: 0, y: -40 });
      expect(await firstDisagreement(editor, mirror)).toBeNull();
      if (first === 'an Undo') {
        editor.holdScripts(true);
        await editor.button('Undo').click();
      } else {
        editor.lose = (message) => {
          if (message.name !== '__applyPatch') return false;
          editor.holdScripts(true);
          const { gen } = JSON.parse(String(message.value)) as { gen: number };
          void editor.host.ask('message', { name: '__applyPatch', value: JSON.stringify({ gen }) });
          return true;
        };
        await editor.importPreset(presetDocument({ oscillator: { fold: 7 } }));
        editor.lose = () => false;
      }
      await editor.button('Undo').click();
      editor.holdScripts(false);
      await editor.settle();
      const dismiss = editor.button('Dismiss');
      if (await dismiss.isVisible()) await dismiss.click();
      expect(await firstDisagreement(editor, mirror)).toBeNull();
    } finally {
      expect(await mirror.finish()).toEqual([]);
    }
  });
