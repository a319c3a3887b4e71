import type { Locator } from 'playwright-core';
import { expect } from 'vitest';
import { type Editor, test } from '../support/editor';
import { presetDocument } from '../support/presets';

const slider = ({ page }: Editor, name: string) => page.getByRole('slider', { name, exact: true });
const shownName = (editor: Editor) => editor.page.locator('.preset-name [role="status"]').textContent();
const offered = (editor: Editor) =>
  Promise.all(['Undo', 'Redo'].map(async (name) => !(await editor.button(name).isDisabled())));

async function centre(control: Locator) {
  const { x, y, width, height } = (await control.boundingBox())!;
  return { x: x + width / 2, y: y + height / 2 };
}

/** Key events on a control, 20 ms apart, as a keyboard sends them: a key held down repeats until it is let go. */
const keys = (control: Locator, events: [type: 'keydown' | 'keyup', key: string, repeat?: boolean][]) =>
  control.evaluate(async (element, events) => {
    for (const [type, key, repeat = false] of events) {
      element.dispatchEvent(new KeyboardEvent(type, { key, repeat, bubbles: true, cancelable: true }));
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }, events);

const notches = (control: Locator, deltaY: number, times: number) =>
  control.evaluate(
    async (element, { deltaY, times }) => {
      for (let notch = 0; notch < times; notch++) {
        element.dispatchEvent(new WheelEvent('wheel', { deltaY, bubbles: true, cancelable: true }));
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    },
    { deltaY, times },
  );

/** A gesture on the Fold knob, in two halves, between which the user's hand stays on it. */
interface Gesture {
  begin(editor: Editor, fold: Locator): Promise<void>;
  end(editor: Editor, fold: Locator): Promise<void>;
}

const GESTURES: Record<string, Gesture> = {
  drag: {
    async begin({ page: { mouse } }, fold) {
      const { x, y } = await centre(fold);
      await mouse.move(x, y);
      await mouse.down();
      await mouse.move(x, y + 40, { steps: 4 });
    },
    async end({ page: { mouse } }, fold) {
      const { x, y } = await centre(fold);
      await mouse.move(x, y + 40, { steps: 4 });
      await mouse.up();
    },
  },
  'held key': {
    begin: (_, fold) =>
      keys(fold, [
        ['keydown', 'ArrowDown'],
        ['keydown', 'ArrowDown', true],
      ]),
    end: (_, fold) =>
      keys(fold, [
        ['keydown', 'ArrowDown', true],
        ['keydown', 'ArrowDown', true],
        ['keyup', 'ArrowDown'],
      ]),
  },
  'wheel run': {
    begin: (_, fold) => notches(fold, 100, 3),
    end: (_, fold) => notches(fold, 100, 3),
  },
};

for (const [how, gesture] of Object.entries(GESTURES))
  test(`a preset that loads during a ${how} is an undo step apart from the gesture before and after it`, async ({
    editor,
  }) => {
    editor.writePreset('User/Glass Pad.tavro', presetDocument({ name: 'Glass Pad', oscillator: { fold: 3 } }));
    await editor.page.locator('.preset-name').click();
    for (const name of ['USER', 'User']) {
      const folder = editor.page.getByRole('dialog').getByRole('button', { name, exact: true });
      if ((await folder.getAttribute('aria-expanded')) !== 'true') await folder.click();
    }
    const start = { fold: await editor.plain('fold'), name: await shownName(editor) };

    // The file takes a while to read, and its answer comes while the hand is on the knob.
    let read: string | undefined;
    editor.lose = (message) => message.name === '__readPreset' && ((read = JSON.stringify(message)), true);
    await editor.page.getByRole('dialog').getByRole('button', { name: 'Glass Pad', exact: true }).click();
    editor.lose = () => false;
    const fold = slider(editor, 'Fold');
    await gesture.begin(editor, fold);
    await editor.host.ask('message', { text: read! });
    await expect.poll(() => shownName(editor)).toBe('Glass Pad');
    await gesture.end(editor, fold);
    await editor.settle();
    const end = { fold: await editor.plain('fold'), name: await shownName(editor) };

    const seen = [end];
    for (let step = 0; step < 3 && (await offered(editor))[0]; step++) {
      await editor.button('Undo').click();
      seen.push({ fold: await editor.plain('fold'), name: await shownName(editor) });
    }
    const [, loaded, before, undone] = seen;
    expect(loaded).toEqual({ fold: expect.closeTo(3, 4), name: 'Glass Pad' });
    expect(before).toEqual({ fold: expect.not.closeTo(start.fold, 3), name: `${start.name} *` });
    expect(undone).toEqual({ fold: expect.closeTo(start.fold, 5), name: start.name });
    expect(await offered(editor)).toEqual([false, true]);
    for (const expected of [before, loaded, end]) {
      await editor.button('Redo').click();
      expect({ fold: await editor.plain('fold'), name: await shownName(editor) }).toEqual({
        fold: expect.closeTo(expected!.fold, 5),
        name: expected!.name,
      });
    }
  });

test('steps that come back to where they began offer no undo while the key is still down', async ({ editor }) => {
  const fold = slider(editor, 'Fold');
  await editor.drag(fold, { x: 0, y: -60 });
  await editor.button('Undo').click();
  await editor.settle();
  const start = await editor.plains();
  expect(await offered(editor)).toEqual([false, true]);

  for (const [up, down] of [
    ['ArrowUp', 'ArrowDown'],
    ['ArrowRight', 'ArrowLeft'],
  ]) {
    // The run of steps lasts while a key is held on the knob.
    await keys(fold, [
      ['keydown', up!],
      ['keyup', up!],
      ['keydown', down!],
    ]);
    await editor.settle();
    expect(await offered(editor), `${up} and ${down}`).toEqual([false, true]);
    await keys(fold, [['keyup', down!]]);
    await editor.settle();
    expect(await offered(editor), `${up} and ${down}`).toEqual([false, true]);
  }
  expect(await editor.plains()).toEqual(start);
});
