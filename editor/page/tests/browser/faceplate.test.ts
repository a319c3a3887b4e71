import { setTimeout as sleep } from 'node:timers/promises';
import type { ElementHandle, Locator } from 'playwright-core';
import { expect } from 'vitest';
import helpSource from '../../src/help/help.txt?raw';
import { parseHelp } from '../../src/help/helpText';
import { helpKeysOfControls, layoutFaults } from '../support/audit';
import { type Editor, FAST_WEBGL_SCRIPT, FRAME_WATCH_SCRIPT, type StepKind, stepRun, test } from '../support/editor';
import { EVERY_FACE, tourFaces } from '../support/faces';
import { near, presetDocument } from '../support/presets';

const ZOOM = 1.6;

const pick = (values: Record<string, number>, keys: string[]) =>
  Object.fromEntries(keys.map((key) => [key, values[key]!]));

const slider = ({ page }: Editor, name: string) => page.getByRole('slider', { name, exact: true });
const tipped = ({ page }: Editor, key: string) => page.locator(`[data-tip="${key}"]`);
const shown = (control: Locator) => expect.poll(() => control.getAttribute('aria-valuetext'));

/** A place on an element, as fractions of its size from the top left. */
async function placeOn(element: Locator, x: number, y: number) {
  const box = (await element.boundingBox())!;
  return [box.x + x * box.width, box.y + y * box.height] as const;
}

async function stroke(editor: Editor, element: Locator, from: [number, number], to = from) {
  const { mouse } = editor.page;
  await mouse.move(...(await placeOn(element, ...from)));
  await mouse.down();
  await mouse.move(...(await placeOn(element, ...to)), { steps: 3 });
  await mouse.up();
  await editor.settle();
}

test('a knob follows drag, wheel and double click, and a whole drag is one undo step', async ({ editor }) => {
  const { page } = editor;
  const fold = slider(editor, 'Fold');
  const before = await editor.plain('fold');
  expect(await editor.button('Undo').isDisabled()).toBe(true);

  await editor.drag(fold, { x: 0, y: -150 * ZOOM });
  expect(await editor.plain('fold')).toBeCloseTo(before + 3.5, 1);
  await editor.button('Undo').click();
  expect(await editor.plain('fold')).toBeCloseTo(before, 5);
  await shown(fold).toBe(before.toFixed(1));
  expect(await editor.button('Undo').isDisabled()).toBe(true);
  await editor.button('Redo').click();
  expect(await editor.plain('fold')).toBeCloseTo(before + 3.5, 1);

  await fold.dblclick();
  expect(await editor.plain('fold')).toBeCloseTo(1.8, 5);
  await page.keyboard.down('Shift');
  await editor.drag(fold, { x: 0, y: -180 * ZOOM });
  await page.keyboard.up('Shift');
  expect(await editor.plain('fold')).toBeCloseTo(2.5, 1);
  await fold.dblclick();
  await page.mouse.wheel(0, -100);
  await expect.poll(() => editor.plain('fold')).toBeCloseTo(1.87, 4);
});

test('wheel notches and arrow keys on different controls are undone one by one', async ({ editor }) => {
  const { page } = editor;
  const keys = ['fold', 'resonanceA', 'lfo1PhaseOff'];
  const plains = async () => Object.values(pick(await editor.plains(), keys));
  const before = await plains();
  // Both notches land well within the plug-in's time for running edits together.
  await page.evaluate(() =>
    ['Fold', 'Filter A Resonance'].forEach((name) =>
      document
        .querySelector(`[role="slider"][aria-label="${name}"]`)!
        .dispatchEvent(new WheelEvent('wheel', { deltaY: -100, bubbles: true, cancelable: true })),
    ),
  );
  await slider(editor, 'LFO 1 phase').focus();
  await page.keyboard.press('ArrowUp');
  const edited = await plains();
  edited.forEach((value, index) => expect(value, keys[index]).not.toBeCloseTo(before[index]!, 4));

  for (const undone of [1, 2, 3]) {
    await editor.button('Undo').click();
    expect(await plains()).toEqual(near([...edited.slice(0, -undone), ...before.slice(-undone)], 5));
  }
});

/** The messages that the page posted while the next click was dispatched, before anything after it could run. */
async function sentDuringClick({ page }: Editor) {
  await page.evaluate(() => {
    const channel = (window as { webkit?: { messageHandlers: { virela: { postMessage(message: unknown): void } } } })
      .webkit!.messageHandlers.virela;
    const post = channel.postMessage.bind(channel);
    const posted: { name: string }[] = [];
    channel.postMessage = (message) => (posted.push(message as { name: string }), post(message));
    // The window hears the click last, once the page has handled it.
    addEventListener('click', () => Object.assign(window, { duringClick: posted.map(({ name }) => name) }), {
      once: true,
    });
  });
  return async () => (await page.evaluate('window.duringClick')) as string[];
}

test('a click on an LFO rate steps its clock at once, and each click and double click is one undo step', async ({
  editor,
}) => {
  const { page } = editor;
  const rate = slider(editor, 'LFO 1 rate');
  const clock = async () => pick(await editor.plains(), ['lfo1Rate', 'lfo1Mode', 'lfo1Dot']);
  const before = await clock();
  expect(before).toEqual({ lfo1Rate: expect.not.closeTo(0.3), lfo1Mode: 1, lfo1Dot: 0 });
  await editor.drag(rate, { x: 0, y: -60 * ZOOM });
  const dragged = await clock();
  expect(dragged).toEqual(near({ ...before, lfo1Rate: before.lfo1Rate! + 0.2 }, 2));

  const during = await sentDuringClick(editor);
  await rate.click();
  expect(await during()).toContain('lfo1Dot');
  expect(await page.getByRole('button', { name: 'LFO 1 clock: Dotted' }).count()).toBe(1);
  // Two single clicks, however close, step twice: the browser counts them, not a timer of the page's.
  await rate.click();
  await sleep(350);
  await rate.click();
  expect(await clock()).toEqual({ ...dragged, lfo1Mode: 0, lfo1Dot: 0 });
  // A double click is a click, which steps, and then a second one, which sets the rate and puts the clock back.
  await rate.dblclick();
  expect(await clock()).toEqual(near({ lfo1Rate: 0.3, lfo1Mode: 0, lfo1Dot: 0 }));

  const undone = [
    { ...dragged, lfo1Mode: 1, lfo1Dot: 0 },
    { ...dragged, lfo1Mode: 0, lfo1Dot: 0 },
    { ...dragged, lfo1Mode: 2, lfo1Dot: 0 },
    { ...dragged, lfo1Mode: 1, lfo1Dot: 1 },
    dragged,
  ];
  for (const [step, expected] of undone.entries()) {
    await editor.button('Undo').click();
    expect(await clock(), `undo ${step + 1}`).toEqual(expected);
  }

  // Keys step at once, however quickly they follow each other, and a run of them is one undo step.
  await rate.focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  expect(await clock()).toEqual({ ...dragged, lfo1Mode: 2, lfo1Dot: 0 });
  await editor.button('Undo').click();
  expect(await clock()).toEqual(dragged);
});

test('a click that ends a drag on an LFO rate is no click, and the next click counts from one', async ({ editor }) => {
  const { page } = editor;
  const rate = slider(editor, 'LFO 1 rate');
  const clock = async () => pick(await editor.plains(), ['lfo1Rate', 'lfo1Mode', 'lfo1Dot']);
  const before = await clock();
  const [x, y] = await placeOn(rate, 0.5, 0.5);
  // Within the double click time the browser counts the three presses as one run: 1, 2 and 3.
  await page.mouse.click(x, y);
  await page.mouse.down({ clickCount: 2 });
  await page.mouse.move(x, y - 60 * ZOOM, { steps: 6 });
  await page.mouse.up({ clickCount: 2 });
  await page.mouse.move(x, y);
  await page.mouse.down({ clickCount: 3 });
  await page.mouse.up({ clickCount: 3 });
  const dragged = before.lfo1Rate! + 0.2;
  expect(await clock()).toEqual(near({ lfo1Rate: dragged, lfo1Mode: 2, lfo1Dot: 0 }, 2));
  for (const expected of [
    { lfo1Rate: dragged, lfo1Mode: 1, lfo1Dot: 1 },
    { ...before, lfo1Mode: 1, lfo1Dot: 1 },
    before,
  ]) {
    await editor.button('Undo').click();
    expect(await clock()).toEqual(near(expected, 2));
  }
});

test('a click on an LFO rate stays apart from a drag after it and from a sound loaded after it', async ({ editor }) => {
  const { page } = editor;
  const rate = slider(editor, 'LFO 1 rate');
  const clock = async () => pick(await editor.plains(), ['lfo1Mode', 'lfo1Dot']);
  const fold = await editor.plain('fold');
  await rate.click();
  await editor.drag(slider(editor, 'Fold'), { x: 0, y: -60 * ZOOM });
  expect([await clock(), await editor.plain('fold')]).toEqual([{ lfo1Mode: 1, lfo1Dot: 1 }, expect.not.closeTo(fold)]);
  await editor.button('Undo').click();
  expect([await clock(), await editor.plain('fold')]).toEqual([{ lfo1Mode: 1, lfo1Dot: 1 }, expect.closeTo(fold)]);
  await editor.button('Undo').click();
  expect(await clock()).toEqual({ lfo1Mode: 1, lfo1Dot: 0 });

  const lfos = { Before: { rate: 0.4, mode: 'sync' }, After: { rate: 0.4, mode: 'sync', dot: true } };
  for (const [name, lfo1] of Object.entries(lfos))
    editor.writePreset(`User/${name}.tavro`, presetDocument({ name, lfo1 }));
  await page.locator('.preset-name').click();
  for (const name of ['USER', 'User', 'Before'])
    await page.getByRole('dialog').getByRole('button', { name, exact: true }).click();
  await editor.settle();
  // The click has changed the sound, so the first arrow asks before the second one leaves it.
  await rate.click();
  await editor.button('Next preset').click();
  await editor.button('Next preset').click();
  await sleep(600);
  await expect.poll(() => page.locator('.preset-name [role="status"]').textContent()).toBe('After');
  expect(await clock()).toEqual({ lfo1Mode: 1, lfo1Dot: 1 });
  expect(await editor.plain('lfo1Rate')).toBeCloseTo(0.4, 5);

  // A double click whose first click stepped the sound before a load sets the new sound's rate and keeps its clock.
  await editor.button('Previous preset').click();
  await expect.poll(() => page.locator('.preset-name [role="status"]').textContent()).toBe('Before');
  const { x, y, width, height } = (await rate.boundingBox())!;
  await page.mouse.click(x + width / 2, y + height / 2);
  await page.evaluate(() => {
    const next = document.querySelector<HTMLElement>('[aria-label="Next preset"]')!;
    next.click();
    next.click();
  });
  // The preset's file comes from the plug-in, and the second click follows once it is shown.
  await expect.poll(() => page.locator('.preset-name [role="status"]').textContent()).toBe('After');
  await page.mouse.down({ clickCount: 2 });
  await page.mouse.up({ clickCount: 2 });
  await expect.poll(() => page.locator('.preset-name [role="status"]').textContent()).toBe('After *');
  expect(await clock()).toEqual({ lfo1Mode: 1, lfo1Dot: 1 });
  expect(await editor.plain('lfo1Rate')).toBeCloseTo(0.3, 5);
});

/** Controls with steps of their own, and how many steps each takes before it comes round to where it began. */
const STEPPED: [name: string, find: (editor: Editor) => Locator, kinds: StepKind[], times: number][] = [
  ['knob', (editor) => slider(editor, 'Fold'), ['key', 'held key', 'wheel'], 10],
  [
    'bar',
    (editor) => tipped(editor, 'fx.space').and(editor.page.getByRole('slider')),
    ['key', 'held key', 'wheel'],
    10,
  ],
  ['readout', (editor) => slider(editor, 'LFO 1 phase'), ['key', 'held key', 'wheel'], 10],
  ['stepper', (editor) => editor.button('Bend forward'), ['keyed click'], 10],
  ['word', (editor) => editor.page.locator('.lfo-pattern').first(), ['keyed click', 'wheel'], 3],
  ['clock word', (editor) => editor.page.locator('[aria-label^="LFO 1 clock: "]').first(), ['keyed click'], 3],
  ['rate', (editor) => slider(editor, 'LFO 1 rate'), ['held Enter'], 3],
];

test('a run of keys, notches or keyed clicks on any control is one undo step', async ({ editor }) => {
  for (const [name, find, kinds, times] of STEPPED)
    for (const kind of kinds) {
      const before = await editor.plains();
      await stepRun(find(editor), kind, times);
      const after = await editor.plains();
      const changed = Object.keys(after).filter((key) => Math.abs(after[key]! - before[key]!) > 1e-6);
      expect(changed.length, `${name}, ${kind}`).toBeGreaterThan(0);
      await editor.button('Undo').click();
      expect(pick(await editor.plains(), changed), `${name}, ${kind}`).toEqual(near(pick(before, changed)));
    }
});

/** What of the sound the switches and the picks below change, beside its parameters. */
const settingsOf = async (editor: Editor) => {
  const { lfo1, ratioSeq, ratioLocked, filterLockA, filterKnobA, selectedDegrees, glideMode } =
    await editor.storedState();
  return { lfo1, ratioSeq, ratioLocked, filterLockA, filterKnobA, selectedDegrees, glideMode };
};

/** What shows a control before it can be pressed. */
type Open = (editor: Editor) => Promise<void>;

/** Switches, cycle words and picks, which a run of presses turns on and off again or steps round. */
const SWITCHED: [name: string, find: (editor: Editor) => Locator, kind: StepKind, open?: Open, presses?: number][] = [
  ['LFO power word', (editor) => tipped(editor, 'lfo.enable').first(), 'keyed click'],
  ['motion power word', (editor) => tipped(editor, 'seq.enable.1'), 'keyed click'],
  ['ratio lock', (editor) => tipped(editor, 'osc.ratio.lock'), 'keyed click'],
  ['filter lock', (editor) => tipped(editor, 'filter.lock').first(), 'keyed click'],
  ['drive or saturation word', (editor) => editor.page.locator('.filter .knob-door').first(), 'keyed click'],
  ['degree', (editor) => editor.page.getByRole('checkbox').nth(1), 'keyed click'],
  ['degree', (editor) => editor.page.getByRole('checkbox').nth(1), 'held Enter'],
  [
    'wavefolder type word',
    (editor) => tipped(editor, 'fold.character').and(editor.page.locator('button')),
    'keyed click',
  ],
  ['glide mode word', (editor) => tipped(editor, 'glide.mode'), 'keyed click'],
  ['gate window', (editor) => editor.page.getByRole('switch', { name: 'Low-pass gate' }), 'keyed click'],
  [
    'lane mode word',
    (editor) => tipped(editor, 'seq.mode'),
    'keyed click',
    (editor) => tipped(editor, 'seq.enable.1').dispatchEvent('dblclick'),
  ],
  [
    'gate source word',
    (editor) => tipped(editor, 'back.gate'),
    'keyed click',
    (editor) => editor.page.keyboard.press('Tab'),
    // The word steps round three envelopes.
    4,
  ],
];

for (const [name, find, kind, open, presses = 3] of SWITCHED)
  test(`a run of presses on a ${name} (${kind}) is one undo step`, async ({ editor }) => {
    await open?.(editor);
    const [plains, settings] = [await editor.plains(), await settingsOf(editor)];
    expect(await editor.button('Undo').isDisabled()).toBe(true);
    await stepRun(find(editor), kind, presses);
    expect([await settingsOf(editor), await editor.plains()]).not.toEqual([settings, near(plains)]);
    await editor.button('Undo').click();
    await editor.settle();
    expect([await settingsOf(editor), await editor.plains()]).toEqual([settings, near(plains)]);
    expect(await editor.button('Undo').isDisabled()).toBe(true);
  });

/** Controls whose press, right after a wheel notch on another control, must not join the notch's undo step. */
const AFTER_A_NOTCH: [name: string, find: (editor: Editor) => Locator][] = [
  ['Random', (editor) => tipped(editor, 'scope.random')],
  ['Consonant', (editor) => tipped(editor, 'scope.consonant')],
  ['Shift', (editor) => editor.button('Shift the picks forward')],
  ['drive or saturation word', (editor) => editor.page.locator('.filter .knob-door').first()],
];

test('a keyed press right after a wheel notch on another control is an undo step of its own', async ({ editor }) => {
  const fold = slider(editor, 'Fold');
  for (const [name, find] of AFTER_A_NOTCH) {
    const [before, settings] = [await editor.plain('fold'), await settingsOf(editor)];
    // The press follows the notch at once, well within the plug-in's time for running edits together.
    const control = (await find(editor).elementHandle()) as ElementHandle<HTMLElement>;
    await fold.evaluate((knob, pressed) => {
      knob.dispatchEvent(new WheelEvent('wheel', { deltaY: -100, bubbles: true, cancelable: true }));
      pressed.click();
    }, control);
    const notched = await editor.plain('fold');
    expect(notched, name).toBeCloseTo(before + 0.07, 4);
    expect(await settingsOf(editor), name).not.toEqual(settings);
    await editor.button('Undo').click();
    expect([await settingsOf(editor), await editor.plain('fold')], name).toEqual([settings, notched]);
    await editor.button('Undo').click();
    expect(await editor.plain('fold'), name).toBeCloseTo(before, 5);
  }
});

test('painting a range bar makes a cable, and clearing it frees the slot', async ({ editor }) => {
  const bar = slider(editor, 'Modulation of fold bias');
  await stroke(editor, bar, [0.6, 0.5], [0.9, 0.5]);
  const { mod3Target, mod3Amount, mod3Offset } = await editor.plains();
  expect([mod3Target, mod3Amount, mod3Offset]).toEqual([6, expect.closeTo(0.15, 1), expect.closeTo(0.25, 1)]);
  await stroke(editor, bar, [0.2, 0.5]);
  expect(await editor.plain('mod3Target')).toBe(0);
});

test('the envelope graph edits times, the sustain and curves', async ({ editor }) => {
  const before = await editor.plains();
  const handle = (name: string) => editor.page.locator(`[data-handle="${name}"]`).last();
  await editor.drag(handle('Decay node'), { x: -40, y: 20 });
  await editor.drag(handle('Release bow'), { x: 0, y: -10 });
  await editor.drag(handle('Delay node'), { x: 30, y: 0 });
  const after = await editor.plains();
  // The graph is drawn 196 plate pixels wide for its 188 units.
  const unit = (ZOOM * 196) / 188;
  expect(after.sustain).toBeCloseTo(before.sustain! - 20 / unit / 35, 1);
  expect(after.env1CurveR).toBeCloseTo(before.env1CurveR! + 10 / unit / 30, 1);
  expect(after.decay).toBeLessThan(before.decay! * 0.7);
  expect(after.env1Delay).toBeGreaterThan(0.02);

  await handle('Decay node').dblclick();
  const reset = await editor.plains();
  expect([reset.sustain, reset.decay]).toEqual([expect.closeTo(0.55, 5), after.decay]);
});

test('the pitch view draws no level grid, with degrees or without', async ({ unopened: editor }) => {
  const lines = () => editor.page.locator('.envelope-graph .envelope-grid').count();
  await editor.open('?env=pitch');
  expect(await lines()).toBe(0);
  await editor.page.evaluate('virelaSetGardenDegrees(null)');
  await editor.page.getByText('No degrees picked').waitFor();
  expect(await lines()).toBe(0);
  await editor.page.getByRole('radio', { name: 'env 2' }).click();
  expect(await lines()).toBe(2);
});

test('a tuning without a name is not shown as equal temperament', async ({ editor }) => {
  const intervals = Array.from({ length: 7 }, (_, degree) => 2 ** (degree / 7));
  await editor.importPreset(presetDocument({ tuning: { name: '', intervals } }));
  const selector = editor.page.getByRole('combobox', { name: 'Tuning' });
  const scope = editor.page.locator('.scope-panel');
  await expect.poll(() => selector.textContent()).toBe('Untitled tuning');
  expect(await scope.getByRole('group', { name: 'Tuning' }).textContent()).toBe('Untitled tuning');
  expect(await scope.getByText('7 notes').count()).toBe(1);
  await selector.click();
  expect(await editor.page.getByRole('option', { name: '12-TET' }).getAttribute('aria-selected')).toBe('false');
  expect(await editor.page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('listbox');
});

test('the fader morphs between two captured sounds, on the plate and in the ear', async ({ editor }) => {
  const cutoff = slider(editor, 'Filter B Cutoff');
  const fader = slider(editor, 'Morph Fader');
  await editor.button('Capture A').click();
  await stroke(editor, fader, [0.5, 0.5], [1, 0.5]);
  await editor.drag(cutoff, { x: 0, y: 310 * ZOOM });
  await shown(cutoff).toBe('20 Hz');
  await editor.button('Capture B').click();
  await editor.settle();

  await fader.dblclick();
  await shown(cutoff).toBe('20.0 kHz');
  const open = await editor.levelOfNote();
  expect(open).toBeGreaterThan(0.001);
  await stroke(editor, fader, [0.5, 0.5], [1, 0.5]);
  await shown(cutoff).toBe('20 Hz');
  expect(await editor.levelOfNote()).toBeLessThan(open / 5);

  await stroke(editor, fader, [0.1, 0.5], [0.5, 0.5]);
  expect(await editor.plain('crossfader')).toBeCloseTo(0.5, 1);
  await shown(cutoff).toMatch(/^6\d\d Hz$/);
  expect(await editor.button('Capture B').textContent()).toBe('B50%');
});

test('a shape is drawn, saved, renamed and found again in a new window', async ({ editor }) => {
  const drawn = async () => JSON.parse((await editor.storedState()).lfoShapes).lfo1.A;
  await editor.button('Draw LFO 1').click();
  await editor.button('Starting shape back').click({ clickCount: 2 });
  await editor.settle();
  await stroke(editor, editor.page.locator('.shape-canvas > div'), [0.7, 0.2], [0.76, 0.1]);
  expect((await drawn()).points).toEqual([
    [0, 0, 0],
    [0.5, 1, 0],
    [0.75, expect.closeTo(0.9, 1), 0],
    [1, 0, 0],
  ]);

  const type = async (name: string) => {
    await editor.page.keyboard.type(name);
    await editor.page.keyboard.press('Enter');
    await editor.page.getByRole('textbox').waitFor({ state: 'detached' });
  };
  await editor.button('SAVE').click();
  await type('ridge');
  await editor.page.getByRole('radio', { name: 'User' }).click();
  await editor.page.locator('.shape-library').getByText('RIDGE').dblclick({ delay: 60 });
  await type('crest');
  await expect.poll(() => editor.page.locator('.shape-library').textContent()).toBe('CREST');

  await editor.open();
  expect(await editor.page.locator('.lfo-pattern').first().textContent()).toBe('CREST');
  await editor.button('LFO 1 pattern forward').click();
  const { drawn: plays, name, points } = await drawn();
  expect([Boolean(plays), name, points.length]).toEqual([false, 'CREST', 4]);
});

test('a lane is painted, tied, shortened, run, kept by a new window and cleared', async ({ editor }) => {
  const steps = () => editor.page.getByRole('group', { name: 'Motion 2 steps' });
  const levels = () =>
    steps()
      .getByRole('meter')
      .evaluateAll((meters) => meters.map((meter) => Number(meter.ariaValueNow)));
  const painted = [0.75, 0.75, 0.75, 0, 0.5].map((level) => expect.closeTo(level, 1));
  await stroke(editor, steps(), [0.05, 0.25], [0.3, 0.25]);
  await editor.page.mouse.dblclick(...(await placeOn(steps(), 0.56, 0.9)));
  await editor.page.keyboard.down('Shift');
  await stroke(editor, steps(), [0.3, 0.5], [0.45, 0.5]);
  await editor.page.keyboard.up('Shift');
  await stroke(editor, slider(editor, 'Motion 2 step count'), [0.55, 0.5]);
  await editor.button('Motion 2').click();
  await editor.page.getByRole('combobox', { name: 'Motion 2 plays' }).click();
  await editor.page.getByRole('option', { name: 'AT RATE' }).click();

  // The playhead comes from the engine, which therefore runs the lane.
  await editor.page.locator('.step-cell.is-playing').getByText('3').waitFor();
  const { mod3Source, mod3Target } = await editor.plains();
  expect([mod3Source, mod3Target]).toEqual([9, 5]);
  const { steps: stored, ties } = (await editor.storedState()).seqLane1;
  expect([stored, ties.map(Boolean)]).toEqual([painted, [false, false, true, false, false]]);

  await editor.open();
  expect(await levels()).toEqual(painted);
  await tipped(editor, 'seq.clear').click();
  expect(await levels()).toEqual(painted);
  await tipped(editor, 'seq.clear').click();
  expect(await levels()).toEqual([0, 0, 0, 0, 0]);
});

test('the keyboard turns the plate, shows help and snaps the zoom', async ({ editor }) => {
  const { page } = editor;
  const side = () => page.locator('.plate').getAttribute('data-side');
  await page.keyboard.press('Shift+Tab');
  expect(await side()).toBe('front');
  await editor.button('Help').click();
  await slider(editor, 'Filter A Resonance').hover();
  await expect.poll(() => page.getByRole('tooltip').textContent()).toMatch(/^ResonanceLifts a peak/);

  await page.keyboard.press('Tab');
  await page.keyboard.press('Escape');
  expect([await side(), await editor.button('Help').getAttribute('aria-pressed')]).toEqual(['back', 'false']);
  await page.keyboard.press('Escape');
  expect(await side()).toBe('front');

  await page.setViewportSize({ width: 1300, height: 760 });
  await expect.poll(() => page.evaluate('__virelaScale')).toBe(1.54);
  await page.keyboard.press('Control+Shift+S');
  await expect.poll(() => page.evaluate('__virelaScale')).toBe(1.4);
});

test('every control has a help entry', async ({ unopened: editor }) => {
  const help = parseHelp(helpSource);
  await editor.open(EVERY_FACE);
  await tourFaces(editor.page, async (stop) => {
    const controls = await editor.page.evaluate(helpKeysOfControls);
    expect(controls.length, stop).toBeGreaterThan(50);
    expect(
      controls.filter(({ key }) => key === null || !help.has(key)),
      stop,
    ).toEqual([]);
  });
});

test('nothing is clipped and nothing overlaps', async ({ unopened: editor }) => {
  const check = async (stop: string) => {
    await editor.settle();
    expect.soft(await editor.page.evaluate(layoutFaults), stop).toEqual([]);
  };
  await editor.open(EVERY_FACE);
  await tourFaces(editor.page, check);
  await editor.page.setViewportSize({ width: 840, height: 480 });
  await editor.page.keyboard.press('Escape');
  await check('the natural size');
  for (const name of ['lfoeditor', 'sequencer', 'lfos', 'fxbundle']) {
    await editor.open(`?module=${name}`);
    await editor.page.setViewportSize({ width: 510, height: 768 });
    await check(name);
  }

  // Every step on the widest label of the usual tuning, which the tour's roll of the lanes only sometimes gives.
  await editor.open();
  const ratioLock = { locked: true, selectedDegrees: [0, 1].map((degree) => [degree, 0]) };
  const ratio = { enabled: true, rankEncoded: true, steps: Array(8).fill(0.75) };
  await editor.importPreset(presetDocument({ ratioLock, seqLanes: { ratio } }));
  await editor.open('?module=sequencer');
  await editor.page.setViewportSize({ width: 510, height: 768 });
  expect(await editor.page.locator('.step-cell > b').allTextContents()).toEqual(Array(8).fill('16:15'));
  await check('sequencer with its widest labels');
});

test('the moving background starts once the plate shows the sound, draws, and rests under reduced motion', async ({
  editor,
}) => {
  const { page } = editor;
  // Its draw calls are counted, and whether the page had drawn its first complete frame, with the plug-in's sound on
  // the plate, when the background asked for its first context.
  await page.addInitScript(`${FAST_WEBGL_SCRIPT};${FRAME_WATCH_SCRIPT};
    const { getContext } = HTMLCanvasElement.prototype;
    const { drawElements } = WebGL2RenderingContext.prototype;
    window.draws = 0;
    HTMLCanvasElement.prototype.getContext = function (type) {
      if (type === 'webgl2') window.soundShownAtStart ??= window.__firstCompleteFrame !== undefined;
      return getContext.call(this, type);
    };
    WebGL2RenderingContext.prototype.drawElements = function (...call) {
      window.draws++;
      drawElements.apply(this, call);
    };`);
  // The plug-in's first answer is lost, so that the page waits for the sound, fonts and all drawn, until its retry.
  editor.lose = ({ name }) => name === '__ready';
  await page.reload();
  await page.locator('.plate[data-held]').waitFor();
  await page.evaluate('document.fonts.ready.then(() => new Promise((done) => setTimeout(done, 500)))');
  editor.lose = () => false;
  await editor.letTimePass();
  await expect.poll(() => page.evaluate('draws')).toBeGreaterThan(0);
  expect(await page.evaluate('soundShownAtStart')).toBe(true);
  const drawsInASecond = 'draws = 0, new Promise((done) => setTimeout(() => done(draws), 1000))';
  await expect.poll(() => page.evaluate(drawsInASecond)).toBe(0);
  await page.emulateMedia({ reducedMotion: 'no-preference' });
  await expect.poll(() => page.evaluate('draws')).toBeGreaterThan(3);
});
