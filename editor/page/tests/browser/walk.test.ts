// A seeded walk through what a user does, after each step of which the page must show what the plug-in plays.
import { expect } from 'vitest';
import generated from '../../src/generated/parameters.json';
import {
  CONTROL_KEYS,
  type ControlKey,
  controlToPosition,
  isFilterLock,
  isParamKey,
  knobParams,
  paramByWire,
  plainToControl,
  valueText,
  type Values,
} from '../../src/params';
import { writeTavroFile } from '../../src/preset/write';
import { oscillatorOf, sourceName, targetName } from '../../src/sound/routes';
import { isCable, readSlots } from '../../src/sound/slots';
import { recordOf } from '../../src/util/json';
import { type Editor, test } from '../support/editor';
import { presetDocument, randomState, seededRandom } from '../support/presets';

const SEED = Number(process.env.VIRELA_WALK_SEED ?? 13);
const STEPS = Number(process.env.VIRELA_WALK_STEPS ?? 40);
/** Knob positions closer than this are the same; the plug-in sends single-precision floats. */
const SAME_POSITION = 1e-5;

/** Sliders are named after their parameters; the few that are not have no row of their own. */
const KEY_BY_NAME = new Map(
  CONTROL_KEYS.filter((key) => isParamKey(key)).map((key) => [paramByWire[key as keyof typeof paramByWire].name, key]),
);

/** What the page shows, read from its controls. */
async function shown({ page }: Editor) {
  return page.evaluate(() => {
    const visible = (element: Element) => element.getClientRects().length > 0;
    const sliders = [...document.querySelectorAll('[role="slider"]')].filter(visible);
    return {
      sliders: sliders
        .filter(
          (slider) => slider.getAttribute('aria-valuemax') === '1' && slider.getAttribute('aria-valuemin') === '0',
        )
        .map((slider) => ({
          label: slider.getAttribute('aria-label')!,
          position: Number(slider.getAttribute('aria-valuenow')),
          text: slider.getAttribute('aria-valuetext'),
        })),
      back: document.querySelector('.backplate') !== null,
      cables: [...document.querySelectorAll('.cable-row[role="slider"]')].map((row) => [
        row.getAttribute('aria-label'),
        row.getAttribute('aria-valuenow'),
      ]),
      name: document.querySelector('.preset-name [role="status"]')?.textContent,
      held: ['A', 'B'].map((letter) =>
        document.querySelector(`[aria-label="Capture ${letter}"]`)?.getAttribute('aria-pressed'),
      ),
    };
  });
}

type Side = Record<string, unknown> & { __exact?: Record<string, string> };

/** A side's plain value of a parameter: its exact text where it has one, else its normalised value. */
function sidePlain(side: Side | undefined, row: (typeof generated.params)[number]) {
  const exact = Number(side?.__exact?.[row.key]);
  const wire = side?.[row.key];
  if (Number.isFinite(exact)) return exact;
  return typeof wire === 'number' ? row.min + wire * (row.max - row.min) : undefined;
}

/** The value that the engine plays: the blend of its two sides at its fader, by the engine's rules. */
function playedPlain(row: (typeof generated.params)[number], live: number, sides: Side[], fader: number) {
  if (row.pinned) return row.default;
  const [a, b] = sides.map((side) => sidePlain(side, row));
  if (!row.morphed || a === undefined || b === undefined) return live;
  if (a === b) return a;
  if (row.discrete) return fader < 0.5 ? a : b;
  if (row.geometric && a > 0 && b > 0) return a * (b / a) ** fader;
  return a + (b - a) * fader;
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
  return { stored, values };
}

/** The first thing that the page shows otherwise than the plug-in holds it, or null. */
async function firstDisagreement(editor: Editor): Promise<string | null> {
  await editor.settle();
  const [page, { stored, values }] = [await shown(editor), await held(editor)];
  for (const { label, position, text } of page.sliders) {
    const key = KEY_BY_NAME.get(label) as ControlKey | undefined;
    if (!key) continue;
    const expected = controlToPosition(key, values[key]);
    if (Math.abs(position - expected) > SAME_POSITION)
      return `${label} shows ${text} (at ${position}), the plug-in plays ${valueText(knobParams[key], expected)} (at ${expected})`;
  }
  const cables = readSlots(values)
    .filter(isCable)
    .map((slot) => [
      `${sourceName(slot.source)} to ${targetName(slot.target, oscillatorOf(values))}`,
      String(Number(slot.amount.toFixed(3))),
    ]);
  if (page.back && JSON.stringify(page.cables) !== JSON.stringify(cables))
    return `the cables read ${JSON.stringify(page.cables)}, the plug-in has ${JSON.stringify(cables)}`;
  const [name, marked] = [page.name?.replace(/ \*$/, ''), page.name?.endsWith(' *')];
  if (name !== stored.presetName) return `the name reads ${name}, the plug-in keeps ${stored.presetName}`;
  if (marked !== (stored.presetModified === true))
    return `the name is ${marked ? '' : 'not '}marked modified, the plug-in has ${stored.presetModified}`;
  const sides = [stored.snapshotADsp, stored.snapshotBDsp].map((side) => String(side !== undefined));
  if (JSON.stringify(page.held) !== JSON.stringify(sides))
    return `the sides held read ${page.held}, the plug-in holds ${sides}`;
  return null;
}

test('after every step of a walk the page shows what the plug-in plays', async ({ editor }) => {
  console.log(`The walk's seed is ${SEED}, its length ${STEPS}; VIRELA_WALK_SEED and VIRELA_WALK_STEPS set others.`);
  const random = seededRandom(SEED);
  const { page } = editor;
  const pick = <T>(items: readonly T[]) => items[Math.floor(random() * items.length)]!;
  editor.framed = process.env.FRAMED !== '0';
  editor.writePreset('User/Glass Pad.tavro', presetDocument({ name: 'Glass Pad', oscillator: { fold: 3 } }));
  editor.writePreset('User/Wild.tavro', writeTavroFile('Wild', randomState(seededRandom(SEED), true)));

  const knobs = async () => {
    const labels = await page
      .locator('[role="slider"]:visible')
      .evaluateAll((sliders) => sliders.map((slider) => slider.getAttribute('aria-label')));
    return labels.filter((label) => KEY_BY_NAME.has(label!) && label !== paramByWire.crossfader.name);
  };
  const slider = (label: string) => page.getByRole('slider', { name: label, exact: true }).first();
  const button = (tip: string) => page.locator(`[data-tip^="${tip}"]`).first();
  const plate = async (side: 'front' | 'back') => {
    if ((await page.locator('.backplate').count()) !== Number(side === 'back'))
      await page.getByRole('radiogroup', { name: 'Plate side' }).getByRole('radio', { name: side }).click();
  };
  /** Everything that a step of the history could change: what the page shows and what the plug-in holds. */
  const fingerprint = async () => {
    const { stored, values } = await held(editor);
    return JSON.stringify([await shown(editor), values, stored.snapshotADsp, stored.snapshotBDsp]);
  };
  const stepHistory = async (which: 'Undo' | 'Redo') => {
    const control = button(which === 'Undo' ? 'history.undo' : 'history.redo');
    if (await control.isDisabled()) return `found ${which} unavailable`;
    const before = await fingerprint();
    await control.click();
    await editor.settle();
    // A step of the history that changes nothing the user sees or hears should not have been offered.
    if ((await fingerprint()) === before) throw new Error(`${which} changed nothing`);
    return `pressed ${which}`;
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
    async capture() {
      await plate('front');
      const letter = pick(['A', 'B']);
      await page.getByRole('button', { name: `Capture ${letter}`, exact: true }).click();
      return `captured side ${letter}`;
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
      await page.locator('.preset-name').click();
      await editor.settle();
      const dialog = page.getByRole('dialog');
      for (const folder of ['USER', 'User']) {
        const row = dialog.getByRole('button', { name: folder, exact: true });
        if ((await row.getAttribute('aria-expanded')) !== 'true') await row.click();
      }
      await dialog.getByRole('button', { name, exact: true }).click();
      return `loaded ${name}`;
    },
    undo: () => stepHistory('Undo'),
    redo: () => stepHistory('Redo'),
    async look() {
      // How the editor looks is no edit: it must leave what Undo and Redo offer as it was.
      const offered = () =>
        Promise.all(['history.undo', 'history.redo'].map(async (tip) => !(await button(tip).isDisabled())));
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
        await editor.drag(editor.button(from), editor.button(to));
        return `patched ${from} to ${to}`;
      }
      const label = (await rows.nth(Math.floor(random() * count)).getAttribute('aria-label'))!;
      const plug = editor.button(`Target plug of ${label}`);
      // A silent cable is listed but not drawn, so it has no plug to pull.
      if (choice < 0.45 && (await plug.count()) > 0) {
        await editor.drag(plug, { x: 0, y: 200 });
        return `pulled out the cable ${label}`;
      }
      await slider(label).hover();
      await page.mouse.wheel(0, random() < 0.5 ? -100 : 100);
      return `turned the wheel over the cable ${label}`;
    },
  };
  const weights: [keyof typeof actions, number][] = [
    ['drag', 4],
    ['wheel', 3],
    ['keys', 2],
    ['capture', 4],
    ['fader', 3],
    ['preset', 3],
    ['undo', 3],
    ['redo', 2],
    ['cable', 2],
    ['look', 2],
  ];
  const deck = weights.flatMap(([name, weight]) => Array<keyof typeof actions>(weight).fill(name));

  expect(await firstDisagreement(editor), 'on opening').toBeNull();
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
    expect(await firstDisagreement(editor), failure(step, what, 'the page disagrees')).toBeNull();
    done.push(what);
  }
});
