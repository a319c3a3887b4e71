import type { Locator } from 'playwright-core';
import { expect } from 'vitest';
import { paramByWire } from '../../src/params';
import { writeTavroFile } from '../../src/preset/write';
import { Editor, test, VIEWPORT } from '../support/editor';
import { near, presetDocument, randomState, seededRandom } from '../support/presets';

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
    // The hand goes on down from where the first half left it.
    async end({ page: { mouse } }, fold) {
      const { x, y } = await centre(fold);
      await mouse.move(x, y + 80, { steps: 4 });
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

test('a preset from the next arrow and a drag at once after it are undone one at a time', async ({ editor }) => {
  const shown = async () => ({
    fold: await editor.plain('fold'),
    decay: await editor.plain('revSpace'),
    name: await shownName(editor),
  });
  const near = ({ fold, decay, name }: Awaited<ReturnType<typeof shown>>) => ({
    fold: expect.closeTo(fold, 5),
    decay: expect.closeTo(decay, 5),
    name,
  });
  const start = await shown();
  await editor.page.locator('[data-tip^="preset.next"]').first().click();
  await expect.poll(() => shownName(editor)).not.toBe(start.name);
  const loaded = await shown();
  // The FX module's bars move sideways.
  await editor.drag(slider(editor, 'Reverb Decay').first(), { x: 84, y: 0 });
  expect(await shown()).not.toEqual(near(loaded));

  for (const expected of [loaded, start]) {
    await editor.button('Undo').click();
    await editor.settle();
    expect(await shown()).toEqual(near(expected));
  }
});

test('a drag that goes on after a preset loaded during it moves the knob on from where the preset put it', async ({
  editor,
}) => {
  editor.writePreset('User/Glass Pad.tavro', presetDocument({ name: 'Glass Pad', oscillator: { fold: 3 } }));
  const fold = slider(editor, 'Fold').first();
  const position = async () => Number(await fold.getAttribute('aria-valuenow'));
  const start = await position();
  let read: string | undefined;
  editor.lose = (message) => message.name === '__readPreset' && ((read = JSON.stringify(message)), true);
  await pickPreset(editor, 'Glass Pad');
  editor.lose = () => false;

  const { mouse } = editor.page;
  const { x, y } = await centre(fold);
  await mouse.move(x, y);
  await mouse.down();
  await mouse.move(x, y + 40, { steps: 4 });
  const dragged = await position();
  await editor.host.ask('message', { text: read! });
  await expect.poll(() => shownName(editor)).toBe('Glass Pad');
  const loaded = await position();
  await mouse.move(x, y + 10, { steps: 3 });
  await mouse.up();
  await editor.settle();

  // 40 pixels down took the knob so far; 30 pixels up take it three quarters of that back up.
  expect(await position()).toBeCloseTo(loaded + ((start - dragged) * 3) / 4, 3);
  expect(await editor.plain('fold')).toBeGreaterThan(3);
  for (const expected of [loaded, dragged, start]) {
    await editor.button('Undo').click();
    await editor.settle();
    expect(await position()).toBeCloseTo(expected, 4);
  }
});

/**
 * A drag that a preset loads in the middle of. The first half moves the pointer by `move` from the press; the second
 * goes back three quarters of that. What the control shows is read in the plug-in's units.
 */
interface DragAcrossLoad {
  /** The sound the drag starts on, and the one that loads during it. */
  sounds: [before: object, after: object];
  back?: boolean;
  shift?: boolean;
  press(editor: Editor): Promise<{ x: number; y: number }>;
  move: { x: number; y: number } | ((editor: Editor) => Promise<{ x: number; y: number }>);
  shown(editor: Editor): Promise<number>;
  played(editor: Editor): Promise<number>;
  /** Where the second half takes the value from where the load put it, when it is not linear in the pointer. */
  after?(loaded: number): number;
}

const edge = async (locator: Locator, across: number, down = 0.5) => {
  const { x, y, width, height } = (await locator.boundingBox())!;
  return { x: x + width * across, y: y + height * down };
};
const numberOf = async (locator: Locator) => Number(await locator.getAttribute('aria-valuenow'));
/** The cable in the slots that reaches `target` (a target index), as the plug-in plays it. */
const cableTo = async (editor: Editor, target: number) => {
  const plain = await editor.plains();
  const slot = [...Array(16).keys()].find((slot) => Math.round(plain[`mod${slot + 1}Target`]!) === target)! + 1;
  return { amount: plain[`mod${slot}Amount`]!, offset: plain[`mod${slot}Offset`]! };
};
const foldRange = (start: number, end: number) => ({
  oscillator: { fold: 2.4 },
  modulation: { starts: { fold: start }, depths: { fold: end }, sources: { fold: 'lfo1' } },
});
const fader = ({ page }: Editor) => page.getByRole('slider', { name: paramByWire.crossfader.name, exact: true });
const sustain = ({ page }: Editor) => page.getByRole('slider', { name: paramByWire.sustain.name, exact: true }).first();
const cableRow = ({ page }: Editor) => page.locator('.cable-row[role="slider"]').first();
const foldDepth = ({ page }: Editor) => page.getByRole('slider', { name: 'Modulation of fold', exact: true }).first();
const firstLane = ({ page }: Editor) => page.locator('.lane-steps').first();

const DRAGS_ACROSS_LOADS: Record<string, DragAcrossLoad> = {
  'the morph fader, fine': {
    sounds: [{ output: { crossfader: 0.2 } }, { output: { crossfader: 0.6 } }],
    shift: true,
    press: (editor) => centre(fader(editor)),
    move: { x: 240, y: 0 },
    shown: (editor) => numberOf(fader(editor)),
    played: (editor) => editor.plain('crossfader'),
  },
  'a cable row, fine': {
    sounds: [
      { mod: [{ slot: 1, source: 'LFO1', target: 'noise', amount: -0.2 }] },
      { mod: [{ slot: 1, source: 'LFO1', target: 'noise', amount: 0.4 }] },
    ],
    back: true,
    shift: true,
    press: (editor) => centre(cableRow(editor).locator('.span-bar')),
    move: { x: 120, y: 0 },
    shown: (editor) => numberOf(cableRow(editor)),
    played: (editor) => editor.plain('mod1Amount'),
  },
  'the sustain node of the envelope graph': {
    sounds: [{ envelope: { sustain: 0.4 } }, { envelope: { sustain: 0.7 } }],
    press: (editor) => centre(editor.page.locator('[data-handle="Decay node"]').last()),
    move: { x: 0, y: 12 },
    shown: (editor) => numberOf(sustain(editor)),
    played: (editor) => editor.plain('sustain'),
  },
  'the end of a depth bar': {
    sounds: [foldRange(0.1, 0.3), foldRange(0, 0.5)],
    press: (editor) => edge(foldDepth(editor).locator('.depth-range'), 1),
    move: { x: 40, y: 0 },
    shown: (editor) => numberOf(foldDepth(editor)),
    // The section's cable swings an LFO's amount both ways about its offset.
    played: async (editor) => 2 * Math.abs((await cableTo(editor, 3)).amount),
  },
  'the step handle of a motion lane': {
    sounds: [{}, { seqLanes: { ratio: { stepCount: 4, steps: [0.1, 0.2, 0.3, 0.4] } } }],
    press: (editor) => centre(editor.page.locator('.lane-handle').first()),
    // Three of the eight steps to the left.
    move: async (editor) => ({ x: (-3 / 8) * (await firstLane(editor).boundingBox())!.width, y: 0 }),
    shown: (editor) => firstLane(editor).locator('.lane-step').count(),
    played: async (editor) => (await editor.storedState()).ratioSeq.stepCount,
    // Each step of the loaded lane is wider than one of the eight before: the way back gains it one.
    after: (loaded) => loaded + 1,
  },
};

for (const [control, drag] of Object.entries(DRAGS_ACROSS_LOADS))
  test(`a drag of ${control} that goes on after a preset loaded during it moves on from where the preset put it`, async ({
    editor,
  }) => {
    const [before, after] = drag.sounds;
    editor.writePreset('User/Before.tavro', presetDocument({ name: 'Before', ...before }));
    editor.writePreset('User/After.tavro', presetDocument({ name: 'After', ...after }));
    await pickPreset(editor, 'Before');
    await editor.page.keyboard.press('Escape');
    await editor.settle();
    if (drag.back) {
      await editor.page.getByRole('radiogroup', { name: 'Plate side' }).getByRole('radio', { name: 'back' }).click();
      await editor.page.locator('.backplate').waitFor();
      await editor.settle();
    }
    const shown = () => drag.shown(editor);
    const start = await shown();
    let read: string | undefined;
    editor.lose = (message) => message.name === '__readPreset' && ((read = JSON.stringify(message)), true);
    await pickPreset(editor, 'After');
    editor.lose = () => false;

    const { mouse, keyboard } = editor.page;
    const { x, y } = await drag.press(editor);
    const move = typeof drag.move === 'function' ? await drag.move(editor) : drag.move;
    if (drag.shift) await keyboard.down('Shift');
    await mouse.move(x, y);
    await mouse.down();
    await mouse.move(x + move.x, y + move.y, { steps: 4 });
    const dragged = await shown();
    await editor.host.ask('message', { text: read! });
    await expect.poll(() => shownName(editor)).toBe('After');
    const loaded = await shown();
    await mouse.move(x + move.x / 4, y + move.y / 4, { steps: 3 });
    await mouse.up();
    if (drag.shift) await keyboard.up('Shift');
    await editor.settle();

    const expected = drag.after?.(loaded) ?? loaded - ((dragged - start) * 3) / 4;
    expect({ start, dragged, loaded, shown: await shown(), played: await drag.played(editor) }).toEqual({
      start: expect.not.closeTo(loaded, 2),
      dragged: expect.not.closeTo(start, 2),
      loaded,
      shown: expect.closeTo(expected, 2),
      played: expect.closeTo(expected, 2),
    });
    // The rest of the drag is an undo step of its own; the load before it is another.
    for (const back of [loaded, dragged]) {
      await editor.button('Undo').click();
      await editor.settle();
      expect([await shown(), await drag.played(editor)]).toEqual([expect.closeTo(back, 3), expect.closeTo(back, 3)]);
    }
  });

test('a cable plug lifted before a preset loads and dropped after it moves the cable that the preset holds', async ({
  editor,
}) => {
  const cable = (source: string, amount: number) => ({ mod: [{ slot: 1, source, target: 'cutoff A', amount }] });
  editor.writePreset('User/Before.tavro', presetDocument({ name: 'Before', ...cable('velocity', 0.25) }));
  editor.writePreset('User/After.tavro', presetDocument({ name: 'After', ...cable('key', 0.5) }));
  await pickPreset(editor, 'Before');
  await editor.page.keyboard.press('Escape');
  await editor.page.getByRole('radiogroup', { name: 'Plate side' }).getByRole('radio', { name: 'back' }).click();
  await editor.page.locator('.backplate').waitFor();
  await editor.settle();
  let read: string | undefined;
  editor.lose = (message) => message.name === '__readPreset' && ((read = JSON.stringify(message)), true);
  await pickPreset(editor, 'After');
  editor.lose = () => false;
  const slot = async () => {
    const plains = await editor.plains();
    return ['Source', 'Target', 'Amount'].map((field) => plains[`mod1${field}`]);
  };

  const { mouse } = editor.page;
  const plug = await centre(editor.button('Target plug of VEL to CUTOFF A'));
  const fold = await centre(editor.button('FOLD input'));
  await mouse.move(plug.x, plug.y);
  await mouse.down();
  await mouse.move((plug.x + fold.x) / 2, (plug.y + fold.y) / 2, { steps: 4 });
  await editor.host.ask('message', { text: read! });
  await expect.poll(() => shownName(editor)).toBe('After');
  const loaded = await slot();
  await mouse.move(fold.x, fold.y, { steps: 4 });
  await mouse.up();
  await editor.settle();

  // The key's cable, not the velocity's, now reaches the fold.
  expect([loaded, await slot()]).toEqual([near([12, 1, 0.5]), near([12, 3, 0.5])]);
  await editor.button('Undo').click();
  expect(await slot()).toEqual(near(loaded));
});

/** The points that the shape canvas draws for the shown LFO, as x and y. */
const drawnPoints = ({ page }: Editor) =>
  page.locator('.shape-canvas svg').evaluate((svg: SVGSVGElement) => {
    const { width, height } = svg.viewBox.baseVal;
    return [...svg.querySelectorAll('.shape-point')].map((dot) => [
      Number(dot.getAttribute('cx')) / width,
      1 - Number(dot.getAttribute('cy')) / height,
    ]);
  });

/**
 * A drag on the shape canvas that a preset loads in the middle of, at `x` across it: the pointer goes through the
 * heights `ys` (the press, where the load comes, a move before the plug-in's answer to the preset, the end).
 */
interface ShapeDragAcrossLoad {
  x: number;
  ys: [press: number, loaded: number, waiting: number, end: number];
  /** The point and the field of it that the drag moves. */
  moves: [point: number, field: number];
  /** The value at the end, from the values at the press, when the load came and right after it. */
  after(start: number, dragged: number, loaded: number): number;
}

const SHAPE_DRAGS_ACROSS_LOADS: Record<string, ShapeDragAcrossLoad> = {
  // The point follows the pointer.
  'a point': { x: 0.5, ys: [0.4, 0.6, 0.55, 0.5], moves: [1, 1], after: () => 0.5 },
  'the bend of a segment': {
    x: 0.25,
    ys: [0.2, 0.3, 0.35, 0.4],
    moves: [0, 2],
    after: (start, dragged, loaded) => loaded + dragged - start,
  },
};

for (const [what, drag] of Object.entries(SHAPE_DRAGS_ACROSS_LOADS))
  test(`a drag of ${what} on the shape canvas that goes on after a preset loaded during it edits the preset's shape`, async ({
    editor,
  }) => {
    const shape = (name: string, points: number[][]) => ({ lfoShapes: { lfo1: { A: { drawn: true, name, points } } } });
    const low = [
      [0, 0, 0],
      [0.5, 0.4, 0],
      [1, 0, 0],
    ];
    const high = [
      [0, 0.2, 0.5],
      [0.5, 0.8, 0.3],
      [1, 0.2, 0],
    ];
    editor.writePreset('User/Before.tavro', presetDocument({ name: 'Before', ...shape('LOW', low) }));
    editor.writePreset('User/After.tavro', presetDocument({ name: 'After', ...shape('HIGH', high) }));
    await pickPreset(editor, 'Before');
    await editor.page.keyboard.press('Escape');
    await editor.button('Draw LFO 1').click();
    await editor.settle();
    let read: string | undefined;
    editor.lose = (message) => message.name === '__readPreset' && ((read = JSON.stringify(message)), true);
    await pickPreset(editor, 'After');
    editor.lose = () => false;
    /** The plug-in's shape, once the canvas has been seen to draw its points. */
    const agreed = async () => {
      const { name, points } = JSON.parse((await editor.storedState()).lfoShapes).lfo1.A;
      expect(await drawnPoints(editor)).toEqual(
        near(
          points.map(([x, y]: number[]) => [x, y]),
          3,
        ),
      );
      return { name, points };
    };

    const { mouse } = editor.page;
    const box = (await editor.page.locator('.shape-canvas > div').boundingBox())!;
    const at = (y: number) => [box.x + box.width * drag.x, box.y + box.height * (1 - y)] as const;
    const [press, loadedAt, waitingAt, endAt] = drag.ys;
    await mouse.move(...at(press));
    await mouse.down();
    await mouse.move(...at(loadedAt), { steps: 4 });
    const dragged = await agreed();

    // The preset's answer waits, as a busy plug-in's may: until it comes, the drag edits nothing.
    editor.lose = (message) => (message.name === '__applyPatch' && editor.holdScripts(true), false);
    await editor.host.ask('message', { text: read! });
    await expect.poll(() => shownName(editor)).toBe('After');
    editor.lose = () => false;
    const sent = editor.sent.length;
    await mouse.move(...at(waitingAt), { steps: 2 });
    await editor.settle();
    expect(editor.sent.slice(sent).filter(({ name }) => name === '__lfoShapeEdit')).toEqual([]);
    editor.holdScripts(false);
    await editor.settle();
    const loaded = await agreed();

    await mouse.move(...at(endAt), { steps: 3 });
    const moved = await agreed();
    await mouse.up();
    await editor.settle();
    const ended = await agreed();
    const [point, field] = drag.moves;
    const valueOf = (points: number[][]) => points[point]![field]!;
    const expected = drag.after(valueOf(low), valueOf(dragged.points), valueOf(high));
    const withValue = (points: number[][], value: number) =>
      near(points.with(point, points[point]!.with(field, value)), 3);
    expect({ dragged, loaded, moved, ended }).toEqual({
      dragged: { name: 'LOW', points: withValue(low, valueOf(dragged.points)) },
      loaded: { name: 'HIGH', points: near(high, 3) },
      moved: ended,
      ended: { name: 'HIGH', points: withValue(high, expected) },
    });
    expect(valueOf(dragged.points)).not.toBeCloseTo(valueOf(low), 2);
    // The rest of the drag is an undo step of its own; the load before it is another.
    for (const back of [loaded, dragged]) {
      await editor.button('Undo').click();
      expect(await agreed()).toEqual(back);
    }
  });

async function pickPreset(editor: Editor, name: string, folders = ['USER', 'User']) {
  await editor.page.locator('.preset-name').click();
  const dialog = editor.page.getByRole('dialog');
  for (const folder of folders) {
    const row = dialog.getByRole('button', { name: folder, exact: true });
    if ((await row.getAttribute('aria-expanded')) !== 'true') await row.click();
  }
  await dialog.getByRole('button', { name, exact: true }).click();
}

/** Asks for a preset and keeps its file from the plug-in until the returned answer is let in. */
async function answerLate(editor: Editor, name: string) {
  let read: string | undefined;
  editor.lose = (message) => message.name === '__readPreset' && ((read = JSON.stringify(message)), true);
  await pickPreset(editor, name);
  editor.lose = () => false;
  if (await editor.page.getByRole('dialog').isVisible()) await editor.page.keyboard.press('Escape');
  return async () => {
    await editor.host.ask('message', { text: read! });
    await expect.poll(() => shownName(editor)).toBe(name);
  };
}

/** Presses `knob`, drags it up, lets `between` happen, drags on and lets go; gives what `read` said along the way. */
async function dragAcross(editor: Editor, knob: Locator, between: () => Promise<unknown>, read: () => Promise<number>) {
  const { mouse } = editor.page;
  const { x, y } = await centre(knob);
  const start = await read();
  await mouse.move(x, y);
  await mouse.down();
  await mouse.move(x, y - 40, { steps: 4 });
  const dragged = await read();
  await between();
  await editor.settle();
  const after = await read();
  for (let moved = 1; moved <= 4; moved++) await mouse.move(x, y - 40 - 10 * moved);
  await mouse.up();
  await editor.settle();
  return { start, dragged, between: after, end: await read() };
}

const analogFace = (name: string, oscillator: object, detune = 40) =>
  presetDocument({ name, oscillator: { type: 'analog', ...oscillator }, otherOscillators: { detune } });
const complexFace = (name: string, oscillator: object, detune = 160) =>
  presetDocument({ name, oscillator: { type: 'tavro', ...oscillator }, otherOscillators: { detune } });

// The analog face's Ratio knob gives way to the complex face's; its Detune knob goes with nothing in its place.
for (const [what, key] of [
  ['remounts', 'ratio'],
  ['hides', 'anDetune'],
] as const)
  test(`a knob drag that a preset loaded during it ${what} writes nothing more`, async ({ editor }) => {
    editor.writePreset('User/Before.tavro', analogFace('Before', { ratio: 0.2 }));
    editor.writePreset('User/After.tavro', complexFace('After', { ratio: 0.8 }));
    await pickPreset(editor, 'Before');
    await editor.page.keyboard.press('Escape');
    await editor.settle();
    const deliver = await answerLate(editor, 'After');
    const knob = slider(editor, paramByWire[key].name).first();
    const trail = await dragAcross(editor, knob, deliver, () => editor.plain(key));

    expect({ ...trail, name: await shownName(editor) }).toEqual({
      start: trail.start,
      dragged: expect.not.closeTo(trail.start, 3),
      between: expect.not.closeTo(trail.dragged, 3),
      end: expect.closeTo(trail.between, 5),
      name: 'After',
    });
  });

// A state that the plug-in loads by itself closes the undo step that the drag held open.
const STATES_DURING_A_DRAG: [how: string, load: (editor: Editor) => Promise<() => Promise<unknown>>][] = [
  [
    'a project that the host loads',
    async (editor) => {
      editor.writePreset('User/After.tavro', presetDocument({ name: 'After', oscillator: { fold: 3 } }));
      await pickPreset(editor, 'After');
      await editor.page.keyboard.press('Escape');
      await editor.settle();
      const { state } = await editor.host.ask('saveState');
      await editor.button('Undo').click();
      await editor.settle();
      return async () => {
        await editor.host.ask('loadState', { state });
        await expect.poll(() => shownName(editor)).toBe('After');
      };
    },
  ],
  [
    'an Undo',
    async (editor) => {
      await editor.drag(slider(editor, 'Fold').first(), { x: 0, y: -30 });
      await editor.settle();
      return () =>
        editor.page.evaluate(() => document.querySelector<HTMLElement>('[data-tip="history.undo"]')!.click());
    },
  ],
];

for (const [how, load] of STATES_DURING_A_DRAG)
  test(`the rest of a knob drag after ${how} during it is an undo step of its own`, async ({ editor }) => {
    await editor.settle();
    const between = await load(editor);
    const name = async () => (await shownName(editor))?.replace(/ \*$/, '');
    const fold = () => editor.plain('fold');
    const trail = await dragAcross(editor, slider(editor, 'Fold').first(), between, fold);
    const loadedName = await name();

    expect([trail.end, await offered(editor)]).toEqual([expect.not.closeTo(trail.between, 3), [true, false]]);
    await editor.button('Undo').click();
    await editor.settle();
    expect([await fold(), await name()]).toEqual([expect.closeTo(trail.between, 4), loadedName]);
    await editor.button('Redo').click();
    await editor.settle();
    expect(await fold()).toBeCloseTo(trail.end, 4);
  });

test('the rest of a knob drag during which the plug-in refuses a preset is one undo step', async ({ editor }) => {
  editor.writePreset('User/After.tavro', presetDocument({ name: 'After', oscillator: { fold: 3 } }));
  let read: string | undefined;
  editor.lose = (message) => message.name === '__readPreset' && ((read = JSON.stringify(message)), true);
  await pickPreset(editor, 'After');
  editor.lose = () => false;
  if (await editor.page.getByRole('dialog').isVisible()) await editor.page.keyboard.press('Escape');
  const fold = () => editor.plain('fold');
  const { mouse } = editor.page;
  const { x, y } = await centre(slider(editor, 'Fold').first());
  const moveOn = async (from: number) => {
    for (let moved = 1; moved <= 3; moved++) await mouse.move(x, y - from - 10 * moved);
  };
  await mouse.move(x, y);
  await mouse.down();
  await moveOn(0);
  const before = await fold();
  // The file's text comes during the drag, and the plug-in's refusal of the sound only after the drag has moved on.
  refuseNextSound(editor);
  await editor.host.ask('message', { text: read! });
  await expect.poll(() => editor.sent.some(({ name }) => name === '__applyPatch')).toBe(true);
  await moveOn(30);
  editor.holdScripts(false);
  await editor.page.getByText("couldn't load this preset (params)").waitFor();
  await moveOn(60);
  await mouse.up();
  const end = await fold();

  expect(end).not.toBeCloseTo(before, 3);
  await editor.button('Undo').click();
  expect(await fold()).toBeCloseTo(before, 4);
  await editor.button('Redo').click();
  expect(await fold()).toBeCloseTo(end, 4);
});

test('a second finger that taps Undo while the mouse drags a knob leaves the rest of the drag one undo step', async ({
  browser,
}) => {
  const editor = new Editor(await browser.newContext({ viewport: VIEWPORT, reducedMotion: 'reduce', hasTouch: true }));
  await editor.open();
  try {
    await editor.settle();
    const fold = () => editor.plain('fold');
    const undoAt = await centre(editor.button('Undo'));
    await editor.drag(slider(editor, 'Fold').first(), { x: 0, y: -30 });
    await editor.settle();
    const tap = () => editor.page.touchscreen.tap(undoAt.x, undoAt.y);
    const trail = await dragAcross(editor, slider(editor, 'Fold').first(), tap, fold);

    expect([trail.end, await offered(editor)]).toEqual([expect.not.closeTo(trail.between, 3), [true, false]]);
    await editor.button('Undo').click();
    await editor.settle();
    expect(await fold()).toBeCloseTo(trail.between, 4);
  } finally {
    await editor.finish();
  }
});

for (const [how, gesture] of Object.entries(GESTURES).filter(([how]) => how !== 'wheel run'))
  for (const step of ['Undo', 'Redo'])
    test(`a ${how} on Fold begun after a late ${step}, whose answer comes during it, is one undo step`, async ({
      editor,
    }) => {
      const fold = slider(editor, 'Fold');
      await editor.drag(slider(editor, 'Glide').first(), { x: 0, y: -50 });
      await editor.settle();
      const glide = await editor.plain('glide');
      const unmoved = await editor.plain('fold');
      await editor.drag(fold.first(), { x: 0, y: -30 });
      await editor.settle();
      const moved = await editor.plain('fold');
      if (step === 'Redo') await editor.button('Undo').click();
      await editor.settle();

      // The plug-in takes the step before the gesture begins; its answer reaches the page only once the hand is on it.
      editor.holdScripts(true);
      await editor.button(step).click();
      const mark = editor.sent.length;
      await gesture.begin(editor, fold);
      editor.holdScripts(false);
      // The page restores the state that the answer brings, and tells the plug-in its words once more.
      await expect.poll(() => editor.sent.slice(mark).some(({ name }) => name === '__envFeel')).toBe(true);
      await gesture.end(editor, fold);
      const holds = () => editor.sent.slice(mark).flatMap(({ name, value }) => (name === '__hold' ? [value] : []));
      await expect.poll(holds).toEqual([1, 0]);
      const end = await editor.plain('fold');

      const stepped = step === 'Undo' ? unmoved : moved;
      expect(end).not.toBeCloseTo(stepped, 3);
      await editor.button('Undo').click();
      await editor.settle();
      expect([await editor.plain('fold'), await editor.plain('glide')]).toEqual([
        expect.closeTo(stepped, 4),
        expect.closeTo(glide, 5),
      ]);
      await editor.button('Redo').click();
      expect(await editor.plain('fold')).toBeCloseTo(end, 4);
    });

test('a capture made from the keyboard during a knob drag is an undo step apart from the drag before and after it', async ({
  editor,
}) => {
  await editor.settle();
  const fold = () => editor.plain('fold');
  // The fader stands at side A, which the drag moves with the sound; side B keeps its own until it is captured.
  const sideB = async (): Promise<number> => (await editor.storedState()).snapshotBDsp.fold;
  const [before, start] = [await sideB(), await fold()];
  let captured = before;
  const capture = async () => {
    await editor.button('Capture B').focus();
    await editor.page.keyboard.press('Enter');
    captured = await sideB();
  };
  const trail = await dragAcross(editor, slider(editor, 'Fold').first(), capture, fold);
  const steps = [];
  for (let step = 0; step < 3 && !(await editor.button('Undo').isDisabled()); step++) {
    await editor.button('Undo').click();
    await editor.settle();
    steps.push([await fold(), await sideB()]);
  }
  expect([trail.start, captured, trail.end]).toEqual([
    start,
    expect.not.closeTo(before, 3),
    expect.not.closeTo(trail.between, 3),
  ]);
  expect(steps).toEqual(
    near([
      [trail.between, captured],
      [trail.between, before],
      [start, before],
    ]),
  );
});

test('a press on an LFO rate that a preset loads during leaves the clock of the preset when it is let go', async ({
  editor,
}) => {
  editor.writePreset('User/After.tavro', presetDocument({ name: 'After', oscillator: { fold: 3 } }));
  const clock = async () => {
    const plains = await editor.plains();
    return [plains.lfo1Mode, plains.lfo1Dot, await editor.page.locator('[data-tip="lfo.clock"]').first().textContent()];
  };
  const deliver = await answerLate(editor, 'After');
  const { mouse } = editor.page;
  const { x, y } = await centre(slider(editor, 'LFO 1 rate'));
  await mouse.move(x, y);
  await mouse.down();
  await deliver();
  const loaded = await clock();
  await mouse.up();
  await editor.settle();
  expect(await clock()).toEqual(loaded);
  // The next click is the user's own, on the sound that is there.
  await mouse.click(x, y);
  await editor.settle();
  expect(await clock()).not.toEqual(loaded);
});

/** Words and buttons that act on the sound, each with a click that changes what the page shows. */
const PRESSED_ACROSS_A_LOAD: Record<string, (editor: Editor) => Locator> = {
  'the glide word': ({ page }) => page.locator('[data-tip="glide.mode"]').first(),
  "a filter's knob word": ({ page }) => page.getByRole('group', { name: 'Filter A' }).locator('.knob-door').first(),
  'a filter lock': (editor) => editor.button('Filter A lock').first(),
  'an LFO switch': (editor) => lfoSwitch(editor),
  'an LFO clock word': ({ page }) => page.locator('[data-tip="lfo.clock"]').first(),
  'an LFO shape word': ({ page }) => page.locator('.lfo-pattern').first(),
  'the Mono word': ({ page }) => page.locator('[data-tip="voice.mono"]').first(),
  'a degree': ({ page }) => page.getByRole('checkbox').nth(1),
  'the low-pass gate': ({ page }) => page.getByRole('switch', { name: 'Low-pass gate' }),
  'the Capture A button': (editor) => editor.button('Capture A'),
  'a roll of the oscillator': (editor) => editor.button('Roll oscillator'),
};

for (const [what, control] of Object.entries(PRESSED_ACROSS_A_LOAD))
  test(`a press on ${what} that a preset loads during does nothing when it is let go`, async ({ editor }) => {
    editor.writePreset('User/After.tavro', presetDocument({ name: 'After', oscillator: { fold: 3 } }));
    const deliver = await answerLate(editor, 'After');
    const { mouse } = editor.page;
    const { x, y } = await centre(control(editor));
    await mouse.move(x, y);
    await mouse.down();
    await deliver();
    await editor.settle();
    const loaded = await readout(editor);
    await mouse.up();
    await editor.settle();
    expect(await readout(editor)).toEqual(loaded);
    // The next click is the user's own, on the sound that is there.
    await mouse.click(x, y);
    await editor.settle();
    expect(await readout(editor)).not.toEqual(loaded);
  });

// A finger that touches the plate while the mouse is down presses for itself, and not for the mouse.
for (const what of ['the glide word', 'an LFO shape word', 'the Capture A button', 'a roll of the oscillator'])
  test(`a press on ${what} that a preset loads during does nothing when let go after a second finger's touch`, async ({
    editor,
  }) => {
    editor.writePreset('User/After.tavro', presetDocument({ name: 'After', oscillator: { fold: 3 } }));
    const deliver = await answerLate(editor, 'After');
    const { mouse } = editor.page;
    const { x, y } = await centre(PRESSED_ACROSS_A_LOAD[what]!(editor));
    await mouse.move(x, y);
    await mouse.down();
    await deliver();
    await editor.settle();
    const loaded = await readout(editor);
    await editor.page.evaluate(() => {
      const touch = { pointerId: 7, pointerType: 'touch', isPrimary: false, bubbles: true, clientX: 2, clientY: 2 };
      for (const type of ['pointerdown', 'pointerup']) document.body.dispatchEvent(new PointerEvent(type, touch));
    });
    await mouse.up();
    await editor.settle();
    expect([await readout(editor), await shownName(editor)]).toEqual([loaded, 'After']);
  });

// The plug-in's answers to the edits made before the file's answer must not show over the new sound once the hand lets go.
const LATE_LOADS: [how: string, back: boolean, control: (editor: Editor) => Locator, gesture: Gesture][] = [
  [
    'a Fold drag',
    false,
    (editor) => slider(editor, 'Fold').first(),
    {
      ...GESTURES.drag!,
      async begin({ page: { mouse } }, fold) {
        const { x, y } = await centre(fold);
        await mouse.move(x, y);
        await mouse.down();
        await mouse.move(x, y - 30, { steps: 3 });
      },
    },
  ],
  ['a run of notches on Fold', false, (editor) => slider(editor, 'Fold').first(), GESTURES['wheel run']!],
  [
    'a run of notches on a cable row',
    true,
    ({ page }) => page.locator('.cable-row[role="slider"][aria-label="M1 STEP 7 to DEPTH"]').first(),
    GESTURES['wheel run']!,
  ],
];

for (const [how, back, control, gesture] of LATE_LOADS)
  test(`with both sides held, a preset that loads during ${how} shows what it plays once the gesture ends`, async ({
    editor,
  }) => {
    editor.writePreset('User/Wild.tavro', writeTavroFile('Wild', randomState(seededRandom(202), true)));
    await pickPreset(editor, 'Wild');
    await editor.settle();
    if (back) {
      await editor.page.getByRole('radiogroup', { name: 'Plate side' }).getByRole('radio', { name: 'back' }).click();
      await editor.page.locator('.backplate').waitFor();
      await editor.settle();
    }
    const loaded = await control(editor).getAttribute('aria-valuenow');

    let read: string | undefined;
    editor.lose = (message) => message.name === '__readPreset' && ((read = JSON.stringify(message)), true);
    await pickPreset(editor, 'Wild');
    editor.lose = () => false;
    await gesture.begin(editor, control(editor));
    await editor.host.ask('message', { text: read! });
    await expect.poll(() => control(editor).getAttribute('aria-valuenow')).toBe(loaded);
    // The hand lets go without another step.
    if (how.includes('drag')) await editor.page.mouse.up();
    await editor.letTimePass();
    const stored = await editor.storedState();
    expect({ shown: await control(editor).getAttribute('aria-valuenow'), name: await shownName(editor) }).toEqual({
      shown: loaded,
      name: 'Wild',
    });
    expect(stored.presetModified).toBe(false);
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

/** What the page shows, control by control: values, words, choices and lit buttons. */
const readout = ({ page }: Editor) =>
  page.evaluate(() => {
    const shown: Record<string, string> = {};
    for (const element of document.querySelectorAll('[role="slider"], [role="radiogroup"], [role="switch"], button')) {
      if (element.getClientRects().length === 0 || element.closest('[role="dialog"]')) continue;
      const name = element.getAttribute('aria-label') || element.getAttribute('data-tip') || '';
      const lit = ['aria-pressed', 'aria-checked'].map((state) => element.getAttribute(state) ?? '').join('');
      const text =
        element.getAttribute('aria-valuetext') ??
        element.querySelector('[role="radio"][aria-checked="true"]')?.textContent ??
        `${element.textContent ?? ''} ${lit}`;
      for (let count = 1; ; count++)
        if (!(`${name} #${count}` in shown)) {
          shown[`${name} #${count}`] = text;
          break;
        }
    }
    return shown;
  });

/** The edits of a user who does not wait for a preset to land. `back` says which plate they are made on. */
const EDITS_DURING_A_LOAD: [how: string, back: boolean, edit: (editor: Editor) => Promise<unknown>][] = [
  ['a drag on Fold', false, (editor) => editor.drag(slider(editor, 'Fold').first(), { x: 0, y: -40 })],
  ['a wheel notch on Fold', false, (editor) => notches(slider(editor, 'Fold').first(), -100, 1)],
  ['an arrow key on Fold', false, (editor) => keys(slider(editor, 'Fold').first(), [['keydown', 'ArrowUp']])],
  ['a click on an LFO rate', false, (editor) => slider(editor, 'LFO 1 rate').first().click()],
  ['a click on an LFO switch', false, ({ page }) => page.locator('[data-tip="lfo.enable"]').first().click()],
  ['a click on a lane switch', false, ({ page }) => page.locator('[data-tip="seq.enable.2"]').first().click()],
  ['a new cable', true, (editor) => editor.drag(editor.button('KEY output'), editor.button('FM input'))],
];

/** Loads Glass Pad through the browser, with the plug-in's answers held back until `answer` is called. */
async function loadSlowly(
  editor: Editor,
  [name, document]: [string, object] = ['Glass Pad', presetDocument({ name: 'Glass Pad', oscillator: { fold: 3 } })],
) {
  editor.writePreset(`User/${name}.tavro`, document);
  editor.lose = (message) => (message.name === '__applyPatch' && editor.holdScripts(true), false);
  await pickPreset(editor, name);
  await expect.poll(() => editor.sent.some(({ name }) => name === '__applyPatch')).toBe(true);
  editor.lose = () => false;
  return async () => {
    editor.holdScripts(false);
    // Ends a run of steps, as a user does who turns to another window.
    await editor.page.evaluate(() => dispatchEvent(new Event('blur')));
    await editor.settle();
  };
}

/** Checks that a page opened now shows what the plug-in holds, as the page before it did. */
async function expectReopenedToShow(editor: Editor, shown: Record<string, string>) {
  // The folder beside the preset's name comes from the list of presets, which a new page reads only when asked.
  const named = (readings: Record<string, string>) =>
    Object.fromEntries(Object.entries(readings).filter(([name]) => !name.startsWith('preset.name')));
  await editor.open();
  expect(named(await readout(editor))).toEqual(named(shown));
}

async function expectUndoneThrough(editor: Editor, steps: Record<string, string>[]) {
  for (const [step, expected] of steps.entries()) {
    await editor.button('Undo').click();
    await editor.settle();
    expect(await readout(editor), `after Undo ${step + 1}`).toEqual(expected);
  }
  expect(await offered(editor)).toEqual([false, true]);
}

for (const [how, back, edit] of EDITS_DURING_A_LOAD)
  test(`${how} before a preset's answer comes is undone before the preset, and the page shows what plays`, async ({
    editor,
  }) => {
    if (back) {
      await editor.page.getByRole('radiogroup', { name: 'Plate side' }).getByRole('radio', { name: 'back' }).click();
      await editor.page.locator('.backplate').waitFor();
    }
    await editor.settle();
    const start = await readout(editor);
    const answer = await loadSlowly(editor);
    const loaded = await readout(editor);
    await edit(editor);
    await answer();
    const edited = await readout(editor);
    expect(edited).not.toEqual(loaded);
    await expectReopenedToShow(editor, edited);
    await expectUndoneThrough(editor, [loaded, start]);
  });

const lfoSwitch = ({ page }: Editor) => page.locator('[data-tip="lfo.enable"]').first();

test("a switch and a drag before a preset's answer comes are undone one at a time", async ({ editor }) => {
  const start = await readout(editor);
  const answer = await loadSlowly(editor);
  const loaded = await readout(editor);
  await lfoSwitch(editor).click();
  const switched = await readout(editor);
  await editor.drag(slider(editor, 'Fold').first(), { x: 0, y: -40 });
  await answer();
  const edited = await readout(editor);
  await expectReopenedToShow(editor, edited);

  // The switch waited for the answer; the drag did not. Either may come back first, never both at once.
  await editor.button('Undo').click();
  await editor.settle();
  const once = await readout(editor);
  const foldOf = (readings: Record<string, string>) =>
    Object.fromEntries(Object.entries(readings).filter(([name]) => name.startsWith('Fold ')));
  expect([
    { ...edited, ...foldOf(switched) },
    { ...switched, ...foldOf(edited) },
  ]).toContainEqual(once);
  await expectUndoneThrough(editor, [loaded, start]);
});

test("Undo before a preset's answer comes takes back the switch clicked on the preset", async ({ editor }) => {
  const fresh = await readout(editor);
  // An edit before the preset, so that Undo is on offer while the plug-in's answers wait.
  await editor.drag(slider(editor, 'Fold').first(), { x: 0, y: -40 });
  const start = await readout(editor);
  const answer = await loadSlowly(editor);
  const loaded = await readout(editor);
  await lfoSwitch(editor).click();
  await editor.button('Undo').click();
  await answer();
  expect(await readout(editor)).toEqual(loaded);
  await expectReopenedToShow(editor, loaded);
  await expectUndoneThrough(editor, [start, fresh]);
});

/** Edits made after an Undo that the plug-in has not answered yet, while the sound's own answer is late too. */
const twice = async (click: () => Promise<void>) => {
  await click();
  await click();
};

const EDITS_AFTER_AN_UNDO: [how: string, edit: (editor: Editor) => Promise<unknown>][] = [
  ['a drag on Fold', (editor) => editor.drag(slider(editor, 'Fold').first(), { x: 0, y: -40 })],
  ['an arrow key on Fold', (editor) => keys(slider(editor, 'Fold').first(), [['keydown', 'ArrowUp']])],
  ['a wheel notch on Fold', (editor) => notches(slider(editor, 'Fold').first(), -100, 1)],
  ['a click on the Mono word', ({ page }) => page.locator('[data-tip="voice.mono"]').first().click()],
  // One step of the clock from the preset's would reach the one that the Undo brings back.
  ['two clicks on an LFO rate', (editor) => twice(() => slider(editor, 'LFO 1 rate').first().click())],
  [
    'two clicks on an LFO clock word',
    ({ page }) => twice(() => page.locator('[data-tip="lfo.clock"]').first().click()),
  ],
  ['a click on an LFO switch', (editor) => lfoSwitch(editor).click()],
  ['a click on a lane switch', ({ page }) => page.locator('[data-tip="seq.enable.2"]').first().click()],
];

for (const [how, edit] of EDITS_AFTER_AN_UNDO)
  test(`${how} after an Undo pressed before a preset's answer comes shows what plays`, async ({ editor }) => {
    editor.writePreset('User/Glass Pad.tavro', presetDocument({ name: 'Glass Pad', oscillator: { fold: 3 } }));
    await pickPreset(editor, 'Glass Pad');
    await editor.settle();
    await editor.drag(slider(editor, 'Noise Level').first(), { x: 0, y: -40 });
    await editor.settle();
    const start = await readout(editor);
    // A sound of two sides unlike the one before it, whose values the step's answer reports back.
    const answer = await loadSlowly(editor, ['Wild', writeTavroFile('Wild', randomState(seededRandom(213), true))]);
    await editor.button('Undo').click();
    await edit(editor);
    await answer();
    const edited = await readout(editor);
    expect(edited).not.toEqual(start);
    expect(await shownName(editor)).toMatch(/\*$/);
    await expectReopenedToShow(editor, edited);
  });

/** Presses that change nothing an Undo takes back: how the plate looks, or a knob that is let go where it was. */
const PRESSES_THAT_UNDO_NOTHING: Record<string, (editor: Editor) => Promise<unknown>> = {
  'the theme mark': ({ page }) => page.locator('[data-tip="theme"]').first().click(),
  'the back of the plate': ({ page }) =>
    page.getByRole('radiogroup', { name: 'Plate side' }).getByRole('radio', { name: 'back' }).click(),
  'the side of the plate shown': ({ page }) =>
    page.getByRole('radiogroup', { name: 'Plate side' }).getByRole('radio', { name: 'front' }).click(),
  'Fold, let go unmoved': (editor) => slider(editor, 'Fold').first().click(),
};

for (const [what, press] of Object.entries(PRESSES_THAT_UNDO_NOTHING))
  test(`a press on ${what} before an Undo's answer comes leaves Redo on offer and no Undo`, async ({ editor }) => {
    await editor.drag(slider(editor, 'Fold').first(), { x: 0, y: -40 });
    await editor.settle();
    const folded = await editor.plain('fold');
    // The plug-in takes the step at once; the page hears of it only after the press.
    editor.holdScripts(true);
    await editor.button('Undo').click();
    await press(editor);
    editor.holdScripts(false);
    await editor.settle();
    expect(await offered(editor)).toEqual([false, true]);
    await editor.button('Redo').click();
    expect(await editor.plain('fold')).toBeCloseTo(folded, 4);
  });

test('an Undo that the plug-in has nothing left for leaves the page taking in what later steps bring', async ({
  editor,
}) => {
  const fold = slider(editor, 'Fold').first();
  await editor.drag(fold, { x: 0, y: -40 });
  await expect.poll(() => offered(editor)).toEqual([true, false]);
  // The second Undo is pressed before the plug-in has told the page that the first took its last step.
  editor.holdScripts(true);
  await editor.button('Undo').click();
  await editor.button('Undo').click();
  editor.holdScripts(false);
  await editor.settle();
  const fresh = await readout(editor);
  await editor.drag(fold, { x: 0, y: 40 });
  await editor.button('Undo').click();
  await editor.settle();
  expect(await readout(editor)).toEqual(fresh);
  await expectReopenedToShow(editor, fresh);
});

/** Makes the plug-in refuse the next sound that the page sends, as one it cannot read, and holds back its answer. */
function refuseNextSound(editor: Editor) {
  editor.lose = ({ name, value }) => {
    if (name !== '__applyPatch') return false;
    editor.holdScripts(true);
    const { gen } = JSON.parse(String(value)) as { gen: number };
    void editor.host.ask('message', { name: '__applyPatch', value: JSON.stringify({ gen }) });
    editor.lose = () => false;
    return true;
  };
}

/** What a control shows: its value, its chosen option, or its text and whether it is lit. */
const shownBy = (control: Locator) =>
  control.evaluate(
    (element) =>
      element.getAttribute('aria-valuetext') ??
      element.querySelector('[role="radio"][aria-checked="true"]')?.textContent ??
      `${element.getAttribute('aria-label') ?? element.textContent} ${element.getAttribute('aria-pressed') ?? element.getAttribute('aria-checked')}`,
  );

interface EditBeforeRefusal {
  control(editor: Editor): Locator;
  edit?(control: Locator, editor: Editor): Promise<unknown>;
  /** The edit changes how the plate is shown, and not the sound. */
  view?: true;
}

const clickOn = (control: Locator) => control.click();

/** Edits of a user who goes on at once after choosing a sound that the plug-in then refuses. */
const EDITS_BEFORE_A_REFUSAL: Record<string, EditBeforeRefusal> = {
  'a drag on Fold': {
    control: (editor) => slider(editor, 'Fold').first(),
    edit: (fold, editor) => editor.drag(fold, { x: 0, y: -40 }),
  },
  'a click on a lane switch': { control: ({ page }) => page.locator('[data-tip="seq.enable.2"]').first() },
  'a click on an LFO switch': { control: lfoSwitch },
  'a click on the glide word': { control: ({ page }) => page.locator('[data-tip="glide.mode"]').first() },
  "a click on a filter's knob word": {
    control: ({ page }) => page.getByRole('group', { name: 'Filter A' }).locator('.knob-door').first(),
  },
  'a click on a filter lock': { control: (editor) => editor.button('Filter A lock').first() },
  'a click on the ratio lock': { control: (editor) => editor.button('Ratio lock').first() },
  'a click on a degree': { control: ({ page }) => page.getByRole('checkbox').nth(1) },
  'turning the plate to its back': {
    control: ({ page }) => page.getByRole('radiogroup', { name: 'Plate side' }),
    edit: (sides) => sides.getByRole('radio', { name: 'back' }).click(),
    view: true,
  },
  'a click on the theme mark': { control: ({ page }) => page.locator('[data-tip="theme"]').first(), view: true },
};

for (const [how, { control, edit = clickOn, view }] of Object.entries(EDITS_BEFORE_A_REFUSAL))
  test(`${how} made before the plug-in refuses a preset lands on the sound that plays, and shows there`, async ({
    editor,
  }) => {
    // The plug-in cannot read the document, and its answer comes only after the edit.
    editor.lose = ({ name, value }) => {
      if (name !== '__applyPatch') return false;
      editor.holdScripts(true);
      const { gen } = JSON.parse(String(value)) as { gen: number };
      void editor.host.ask('message', { name: '__applyPatch', value: JSON.stringify({ gen }) });
      return true;
    };
    await editor.importPreset(presetDocument({ oscillator: { fold: 7 } }));
    editor.lose = () => false;
    await edit(control(editor), editor);
    const made = await shownBy(control(editor));
    editor.holdScripts(false);
    await editor.page.getByText("couldn't load this preset (params)").waitFor();
    await editor.button('Dismiss').click();
    await editor.settle();
    const shown = await readout(editor);
    // The sound that plays keeps the user's edit, and is changed by it unless the edit only turned the plate or the theme.
    expect(await shownBy(control(editor))).toBe(made);
    expect(await shownName(editor)).toMatch(view ? /[^*]$/ : /\*$/);
    await editor.open();
    expect(await readout(editor)).toEqual(shown);
  });

test('edits made before the plug-in refuses a preset are undone one at a time, each Undo changing what shows', async ({
  editor,
}) => {
  const fold = slider(editor, 'Fold').first();
  const start = await readout(editor);
  await editor.drag(fold, { x: 0, y: -40 });
  const folded = await readout(editor);
  refuseNextSound(editor);
  await editor.importPreset(presetDocument({ oscillator: { fold: 7 } }));
  await editor.drag(slider(editor, paramByWire.release.name).first(), { x: 0, y: -60 });
  // A press that moves nothing still frames a gesture of its own.
  await editor.drag(fold, { x: 0, y: 0 });
  editor.holdScripts(false);
  await editor.page.getByText("couldn't load this preset (params)").waitFor();
  await editor.button('Dismiss').click();
  await editor.settle();
  expect(await readout(editor)).not.toEqual(folded);
  await expectUndoneThrough(editor, [folded, start]);
});

async function pressInit(editor: Editor) {
  await editor.page.locator('.preset-name').click();
  await editor.button('Init').click();
}

// The page sends Init from its own knob positions, which its file keeps to fifteen digits, and a new instrument's sound
// comes from the plug-in's own document: the two differ by rounding alone. Neither that Init nor the bank's init file
// is an undo step on the sound of a new instrument, but the finest step of a knob before them still is one.
test('Init on the sound that plays offers no undo, and the finest step before it still does', async ({ editor }) => {
  const start = await editor.plains();
  const loads: [name: string, load: () => Promise<void>][] = [
    ['Init', () => pressInit(editor)],
    ["the bank's init", () => pickPreset(editor, 'init', ['FACTORY', 'Factory'])],
  ];
  for (const [name, load] of loads) {
    await load();
    await expect.poll(() => editor.page.getByRole('dialog').count()).toBe(0);
    await editor.settle();
    expect(await offered(editor), name).toEqual([false, false]);
  }
  expect(await editor.plains()).toEqual(near(start, 9));

  // One notch with Shift moves Fold by a six-hundredth of its range, too little to change its text.
  const fold = slider(editor, 'Fold');
  const text = await fold.getAttribute('aria-valuetext');
  await fold.evaluate((element) =>
    element.dispatchEvent(new WheelEvent('wheel', { deltaY: -100, shiftKey: true, bubbles: true, cancelable: true })),
  );
  await editor.letTimePass();
  const stepped = await editor.plain('fold');
  expect([stepped, await fold.getAttribute('aria-valuetext')]).toEqual([expect.not.closeTo(start.fold!, 4), text]);
  await pressInit(editor);
  await editor.settle();
  for (const expected of [stepped, start.fold!]) {
    expect(await offered(editor)).toEqual([true, expected === start.fold]);
    await editor.button('Undo').click();
    expect(await editor.plain('fold')).toBeCloseTo(expected, 9);
  }
  expect(await offered(editor)).toEqual([false, true]);
});
