import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect } from 'vitest';
import { soundWires } from '../../src/sound/patchDocument';
import { presetText } from '../../src/preset/write';
import { entriesOf } from '../../src/util/json';
import { type Editor, test } from '../support/editor';
import { near, presetDocument, randomState, seededRandom, usedSlots } from '../support/presets';

const shownName = (editor: Editor) => editor.page.locator('.preset-name [role="status"]').textContent();
const expectName = (editor: Editor, name: string) => expect.poll(() => shownName(editor)).toBe(name);
const withFold = (fold: number, more = {}) => presetDocument({ oscillator: { fold }, ...more });

async function openBrowser(editor: Editor) {
  await editor.page.locator('.preset-name').click();
  await editor.settle();
}

async function pressTool(editor: Editor, name: string) {
  await openBrowser(editor);
  await editor.button(name).click();
  await editor.settle();
}

/** Opens the folders on the way to a preset and clicks it. */
async function browseTo(editor: Editor, ...path: string[]) {
  await openBrowser(editor);
  for (const name of path) {
    const row = editor.page.getByRole('dialog').getByRole('button', { name, exact: true });
    if ((await row.getAttribute('aria-expanded')) !== 'true') await row.click();
  }
  await editor.settle();
}

async function saveAs(editor: Editor, name: string, newFolder?: string) {
  await pressTool(editor, 'Save As');
  await editor.page.getByPlaceholder('Preset name').fill(name);
  if (newFolder) await chooseNewFolder(editor, newFolder);
  await editor.page.keyboard.press('Enter');
  await editor.settle();
}

async function chooseNewFolder({ page }: Editor, name: string) {
  await page.getByRole('combobox', { name: 'Folder' }).click();
  await page.getByRole('option', { name: 'New folder' }).click();
  await page.getByPlaceholder('New folder name').fill(name);
}

async function edit(editor: Editor) {
  await editor.drag(editor.page.locator('[role="slider"][data-tip="fold.amount"]'), { x: 0, y: -60 });
}

test.for([1, 2, 3, 4])('random sound %d survives being saved and loaded', async (seed, { editor }) => {
  const state = randomState(seededRandom(seed), seed % 2 === 0);
  const document = JSON.parse(presetText(`Sound ${seed}`, state));
  await editor.importPreset(document);
  const [plains, stored] = [await editor.plains(), await editor.storedState()];
  const { values } = await editor.host.ask('params');
  for (const [key, wire] of entriesOf(soundWires(state))) expect(values[key], key).toBeCloseTo(wire, 6);

  // A fresh page knows the sound only from the plug-in.
  await editor.open();
  await saveAs(editor, `Sound ${seed}`);
  const saved = editor.readPreset(`User/Sound ${seed}.tavro`);
  if (!state.sides.A) expect(saved).toEqual(near({ flavor: 'full', ...document }, 5));
  await pressTool(editor, 'Init');
  await browseTo(editor, 'USER', 'User', `Sound ${seed}`);

  await expectName(editor, `Sound ${seed}`);
  const reloaded = await editor.storedState();
  for (const member of ['snapshotADsp', 'snapshotBDsp'].filter(() => state.sides.A))
    expect({ ...reloaded[member], __seq: 0, __exact: 0 }).toEqual(near({ ...stored[member], __seq: 0, __exact: 0 }, 5));
  for (const member of [
    'lfoShapes',
    'selectedDegrees',
    'ratioLocked',
    'glideMode',
    'envFeel',
    'localTuning',
    'filterKnobA',
  ])
    expect(reloaded[member], member).toEqual(stored[member]);
  if (!state.sides.A) expect(await editor.plains()).toEqual(near(plains, 5));
});

test("a new instrument and the Init command both carry the name of the bank's init file", async ({ editor }) => {
  await expectName(editor, 'init');
  await pressTool(editor, 'Init');
  await expectName(editor, 'init');
  expect((await editor.storedState()).presetName).toBe('init');
});

test('Save keeps factory sounds safe and writes a user preset over itself', async ({ editor }) => {
  editor.writePreset('User/init.tavro', withFold(7));
  await edit(editor);
  await expectName(editor, 'init *');
  await pressTool(editor, 'Save');
  await expectName(editor, 'init 2');
  expect(editor.readPreset('User/init.tavro').oscillator.fold).toBe(7);

  await edit(editor);
  await pressTool(editor, 'Save');
  await expectName(editor, 'init 2');
  expect(editor.readPreset('User/init 2.tavro').oscillator.fold).toBeCloseTo(await editor.plain('fold'));

  // The undone sound is no longer the one in the file.
  await editor.page.locator('[data-tip="history.undo"]').click();
  await expectName(editor, 'init 2 *');
});

test('Save As makes its own file current, and replaces only what it has asked about', async ({ editor }) => {
  editor.writePreset('User/Zoo/Pad.tavro', withFold(7));
  editor.writePreset('User/Pad.tavro', withFold(6));
  await saveAs(editor, 'Pad');
  await editor.button('Overwrite').waitFor();
  await chooseNewFolder(editor, 'FACTORY/mine');
  expect(await editor.button('Save').isDisabled()).toBe(true);
  await editor.page.getByPlaceholder('New folder name').fill('Soft');
  await editor.button('Save').click();

  await edit(editor);
  await pressTool(editor, 'Save');
  const folds = () =>
    ['Soft/Pad', 'Zoo/Pad', 'Pad'].map((name) => editor.readPreset(`User/${name}.tavro`).oscillator.fold);
  const fold = await editor.plain('fold');
  expect(folds()).toEqual(near([fold, 7, 6]));

  await saveAs(editor, 'Pad');
  await editor.button('Overwrite').click();
  await editor.settle();
  expect(folds()).toEqual(near([fold, 7, fold]));
});

test('a file that appears behind the list is replaced only after a question in the bar', async ({ editor }) => {
  await pressTool(editor, 'Save As');
  editor.writePreset('User/Late.tavro', withFold(7));
  await editor.page.getByPlaceholder('Preset name').fill('Late');
  await editor.button('Save').click();
  await editor.button('Overwrite').waitFor();
  expect(editor.readPreset('User/Late.tavro').oscillator.fold).toBe(7);
  await editor.button('Overwrite').click();
  await expectName(editor, 'Late');
  expect(editor.readPreset('User/Late.tavro').oscillator.fold).toBe(1.8);
});

test('a failed save and a refused preset change nothing', async ({ editor }) => {
  await edit(editor);
  const fold = await editor.plain('fold');
  await saveAs(editor, 'Con');
  expect(await shownName(editor)).toMatch(/^couldn't save\. refused/);
  await editor.page.locator('.preset-name').click();
  await expectName(editor, 'init *');

  editor.writePreset('User/Full.tavro', withFold(7, { mod: usedSlots(16), modulation: { depths: { fold: 1 } } }));
  await browseTo(editor, 'USER', 'User', 'Full');
  await editor.page.getByText("'Full' needs 1 cables for its front lanes and 0 are free").waitFor();
  expect([await shownName(editor), await editor.plain('fold')]).toEqual(['init *', fold]);
});

test('the arrows stay in their section, warn before losing an edit and skip overtaken reads', async ({ editor }) => {
  ['b 10', 'B 9', 'c'].forEach((name, index) => editor.writePreset(`User/${name}.tavro`, withFold(2 + index)));
  await browseTo(editor, 'USER', 'User', 'c');
  await editor.button('Next preset').click();
  await expectName(editor, 'B 9');

  await edit(editor);
  await editor.button('Next preset').click();
  await expectName(editor, 'unsaved, press again');
  await editor.button('Next preset').click();
  await expectName(editor, 'b 10');
  await editor.settle();

  editor.sent = [];
  await editor.button('Previous preset').evaluate((arrow: HTMLElement) => [1, 2].forEach(() => arrow.click()));
  await expectName(editor, 'c');
  expect(await editor.plain('fold')).toBeCloseTo(4);
  expect(editor.sent.filter(({ name }) => name === '__applyPatch')).toHaveLength(1);
});

test('presets are loaded by keyboard, deleted after a question, and missed when they vanish', async ({ editor }) => {
  for (const name of ['One', 'Two']) editor.writePreset(`User/${name}.tavro`, withFold(3));
  await browseTo(editor, 'USER', 'User');
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']) await editor.page.keyboard.press(key);
  await expectName(editor, 'Two');

  await openBrowser(editor);
  await editor.page.getByTitle('Delete preset').first().click();
  expect(existsSync(join(editor.library, 'User/One.tavro'))).toBe(true);
  rmSync(join(editor.library, 'User/Two.tavro'));
  await editor.button('Delete?').click();
  await editor.page.getByText('No presets').waitFor();
  expect(existsSync(join(editor.library, 'User/One.tavro'))).toBe(false);
  await expectName(editor, 'Two *');
});

test('an import that finds no preset text says why, and so does a failed delete', async ({ editor }) => {
  const file = join(editor.library, 'import.tavro');
  const imports: [Buffer, string][] = [
    [Buffer.from('\ufeff{"name":"x"}', 'utf16le'), 'refused: UTF-16 text, not UTF-8'],
    [Buffer.from('{"name":"\xe9"}', 'latin1'), 'refused: not UTF-8 text'],
    [Buffer.alloc((16 << 20) + 1, ' '), 'refused: larger than 16 MiB'],
    [Buffer.from('{"name":'), 'refused: not JSON'],
  ];
  for (const [content, reason] of imports) {
    writeFileSync(file, content);
    await editor.host.ask('dialog', { path: file });
    await pressTool(editor, 'Import');
    await expectName(editor, `couldn't import. ${reason}`);
    await editor.page.locator('.preset-name').click();
    await expectName(editor, 'init');
  }
  expect(await editor.plain('fold')).toBeCloseTo(1.8);

  editor.writePreset('User/Gone.tavro', withFold(3));
  await browseTo(editor, 'USER', 'User');
  rmSync(join(editor.library, 'User/Gone.tavro'));
  mkdirSync(join(editor.library, 'User/Gone.tavro'));
  await editor.page.getByTitle('Delete preset').click();
  await editor.button('Delete?').click();
  await expectName(editor, "couldn't delete. refused: not a preset file");
});

test('Export writes the sound to the chosen file', async ({ editor }) => {
  mkdirSync(join(editor.library, 'out'));
  await editor.host.ask('dialog', { path: join(editor.library, 'out/sound.tavro') });
  await pressTool(editor, 'Export');
  expect(editor.readPreset('out/sound.tavro')).toMatchObject({
    flavor: 'full',
    name: 'init',
    version: 9,
    oscillator: { fold: 1.8 },
  });
  expect(editor.host.desktopEvents).toContainEqual(expect.objectContaining({ event: 'dialog', name: 'init.tavro' }));
});
