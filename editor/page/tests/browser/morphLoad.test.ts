import { expect } from 'vitest';
import { writeTavroFile } from '../../src/preset/write';
import { type Editor, test } from '../support/editor';
import { randomState, seededRandom } from '../support/presets';

const slider = ({ page }: Editor, name: string) => page.getByRole('slider', { name, exact: true }).first();

/** Loads a user preset through the browser; with `late`, the plug-in's answers wait until the returned call. */
async function pickPreset(editor: Editor, name: string, late: boolean) {
  let held = false;
  if (late)
    editor.lose = (message) => (message.name === '__applyPatch' && ((held = true), editor.holdScripts(true)), false);
  await editor.page.locator('.preset-name').click();
  const dialog = editor.page.getByRole('dialog');
  for (const folder of ['USER', 'User']) {
    const row = dialog.getByRole('button', { name: folder, exact: true });
    if ((await row.getAttribute('aria-expanded')) !== 'true') await row.click();
  }
  await dialog.getByRole('button', { name, exact: true }).click();
  if (late) await expect.poll(() => held).toBe(true);
  editor.lose = () => false;
  return async () => {
    editor.holdScripts(false);
    // Ends a run of steps, as a user does who turns to another window.
    await editor.page.evaluate(() => dispatchEvent(new Event('blur')));
    await editor.settle();
  };
}

// The plug-in answers a capture made while a preset's answer is still on its way; the page must show that answer.
for (const [control, letter] of [
  ['Fold', 'A'],
  ['Fold', 'B'],
  ['LFO 1 rate', 'A'],
  ['LFO 1 rate', 'B'],
] as const)
  test(`a ${control} drag and a capture of ${letter} before a two-sided preset's answer: the page shows what plays`, async ({
    editor,
  }) => {
    editor.writePreset('User/Wild.tavro', writeTavroFile('Wild', randomState(seededRandom(232), true)));
    await (
      await pickPreset(editor, 'Wild', false)
    )();
    await editor.drag(slider(editor, 'Fold'), { x: 0, y: -40 });
    await editor.settle();
    const answer = await pickPreset(editor, 'Wild', true);
    await editor.drag(slider(editor, control), { x: 0, y: -32 });
    await editor.button(`Capture ${letter}`).click();
    await answer();
    const shown = await slider(editor, control).getAttribute('aria-valuetext');
    await editor.open();
    expect(shown).toBe(await slider(editor, control).getAttribute('aria-valuetext'));
  });
