import { expect } from 'vitest';
import { type Editor, stepRun, test } from '../support/editor';
import { near, presetDocument, usedSlots } from '../support/presets';

const cableRow = ({ page }: Editor, name: string) => page.getByRole('slider', { name, exact: true });
const cords = ({ page }: Editor) => page.locator('.cord:not(.is-falling)').count();

async function turnTo(editor: Editor, members?: object) {
  if (members) await editor.importPreset(presetDocument({ motionCables: 1, ...members }));
  await editor.page.keyboard.press('Tab');
  await editor.page.locator('.backplate').waitFor();
}

async function slot(editor: Editor, number: number) {
  const plains = await editor.plains();
  return ['Source', 'Target', 'Amount'].map((field) => plains[`mod${number}${field}`]);
}

test('a patched cable is heard, moved, pulled out and brought back by undo', async ({ editor }) => {
  await turnTo(editor, { filterA: { cutoff: 60 }, noise: 0, reverb: { mix: 0 } });
  const muffled = await editor.levelOfNote(72);
  await editor.drag(editor.button('VEL output'), editor.button('CUTOFF A input'));
  expect(await slot(editor, 1)).toEqual(near([5, 1, 0.25]));
  expect(await cableRow(editor, 'VEL to CUTOFF A').getAttribute('aria-valuetext')).toBe('+25');
  expect(await editor.levelOfNote(72)).toBeGreaterThan(2 * muffled);

  await editor.drag(editor.button('CUTOFF A input'), editor.button('VEL output'));
  await editor.drag(editor.button('ENV 1 output'), editor.button('ENV 2 DECAY input'));
  expect(await cords(editor)).toBe(1);

  await editor.drag(editor.button('Target plug of VEL to CUTOFF A'), editor.button('FOLD input'));
  expect(await slot(editor, 1)).toEqual(near([5, 3, 0.25]));
  await editor.drag(editor.button('Target plug of VEL to FOLD'), { x: 0, y: 200 });
  expect([await slot(editor, 1), await cords(editor)]).toEqual([[0, 0, 0], 0]);

  await editor.page.locator('[data-tip="history.undo"]').click();
  expect([await slot(editor, 1), await cords(editor)]).toEqual(near([[5, 3, 0.25], 1]));
});

test('the keyboard patches without turning the plate or reaching the host', async ({ editor }) => {
  await turnTo(editor, {});
  const press = async (...keys: string[]) => {
    for (const key of keys) await editor.page.keyboard.press(key);
  };
  await editor.button('MOD output').focus();
  await press('Space', 'Tab', 'Escape');
  expect(await editor.page.locator(':focus').getAttribute('aria-label')).toBe('MOD output');
  await press('Space');
  expect(await editor.page.locator('.jack.is-lit').count()).toBe(3);
  await press('Tab', 'Shift+Tab', 'ArrowLeft', 'Enter');
  expect(await slot(editor, 1)).toEqual(near([10, 6, 0.25]));
  expect(editor.host.desktopEvents).not.toContainEqual(expect.objectContaining({ event: 'hostKey', key: 32 }));

  await cableRow(editor, 'MOD to BIAS').focus();
  await press('ArrowUp', 'Shift+ArrowRight');
  expect(await slot(editor, 1)).toEqual(near([10, 6, 0.36]));
  await press('Delete');
  expect(await slot(editor, 1)).toEqual([0, 0, 0]);
});

test('a row turned to nothing by the wheel stays; dragged to nothing it goes', async ({ editor }) => {
  await turnTo(editor, { mod: [{ slot: 1, source: 'key', target: 'FM', amount: 0.01 }] });
  const row = cableRow(editor, 'KEY to FM');
  await row.hover();
  await editor.page.mouse.wheel(0, 100);
  await expect.poll(() => row.getAttribute('aria-valuetext')).toBe('0');

  const bar = row.locator('.span-bar');
  await editor.drag(bar, { x: (await bar.boundingBox())!.width / 4, y: 0 });
  expect(await slot(editor, 1)).toEqual([expect.closeTo(12), expect.closeTo(5), expect.closeTo(0.5, 1)]);
  await editor.drag(bar, { x: 0, y: 3 });
  expect(await slot(editor, 1)).toEqual([0, 0, 0]);
});

test('ten arrow keys on a cable row, pressed or held, are one undo step, as ten wheel notches are', async ({
  editor,
}) => {
  await turnTo(editor, { mod: [{ slot: 1, source: 'key', target: 'FM', amount: 0.2 }] });
  const row = cableRow(editor, 'KEY to FM');
  for (const kind of ['key', 'held key', 'wheel'] as const) {
    await stepRun(row, kind);
    expect(await slot(editor, 1)).toEqual(near([12, 5, 0.3]));
    await editor.button('Undo').click();
    expect(await slot(editor, 1)).toEqual(near([12, 5, 0.2]));
  }
});

test('a seventeenth cable is refused with a notice', async ({ editor }) => {
  await turnTo(editor, { mod: usedSlots(16) });
  await editor.drag(editor.button('KEY output'), editor.button('FM input'));
  expect(await editor.page.getByRole('alert').textContent()).toBe(
    'all sixteen cables are in use, pull one out to patch another',
  );
  await editor.page.getByText('16 of 16').click();
  expect(await editor.page.getByRole('alert').count()).toBe(0);
});

test('silent cables are listed but not drawn, and the cable view filters the rest', async ({ editor }) => {
  const routes = [
    ['pressure', 'fold'],
    ['key', 'fold'],
    ['velocity', 'level'],
  ];
  await turnTo(editor, {
    mod: routes.map(([source, target], index) => ({ slot: index + 1, source, target, amount: 0.5 })),
  });
  expect(await cableRow(editor, 'PRESS to FOLD').getAttribute('aria-valuetext')).toBe('silent');
  expect(await cords(editor)).toBe(2);
  await editor.page.getByRole('radio', { name: 'one', exact: true }).click();
  expect(await cords(editor)).toBe(0);
  await editor.button('BIAS input').hover();
  await expect.poll(() => cords(editor)).toBe(1);

  await editor.page.getByRole('radio', { name: 'normals' }).click();
  expect(await editor.page.locator('.normal-row').allTextContents()).toEqual([
    'SLIDECUTOFF Asilent',
    'PRESSGATEsilent',
  ]);
});

test("moving a cable on side A leaves side B's sound alone", async ({ editor }) => {
  await turnTo(editor);
  await editor.drag(editor.button('Target plug of LFO 2 to FOLD'), editor.button('FM input'));
  const { snapshotADsp: a, snapshotBDsp: b } = await editor.storedState();
  const amounts = [a, b].flatMap(({ __exact }) => [Number(__exact.mod1Amount), Number(__exact.mod3Amount)]);
  expect(amounts).toEqual(near([0, 0.04, 0.1, 0]));
  expect(await slot(editor, 3)).toEqual(near([2, 5, 0.04]));
});

test('a running lane names the target that it was patched to, and warns when it has none', async ({ editor }) => {
  const drives = () => editor.page.locator('[data-tip="seq.drives.2"]').textContent();
  await editor.button('Motion 2').click();
  expect(await drives()).toBe('FM');
  await turnTo(editor);
  await cableRow(editor, 'MOTION 2 to FM').press('Delete');
  expect(await drives()).toBe('NO CABLE');
  await editor.drag(editor.button('MOTION 2 output'), editor.button('RES A input'));
  expect(await drives()).toBe('RES A');
});
