// The page and the plug-in agree about the sound, and neither repeats what the other has just said.
import { expect } from 'vitest';
import { isParamKey } from '../../src/params';
import { writeTavroFile } from '../../src/preset/write';
import { type Editor, test } from '../support/editor';
import { near, presetDocument, randomState, seededRandom } from '../support/presets';

const foldKnob = ({ page }: Editor) => page.locator('[role="slider"][data-tip="fold.amount"]');
const undoButton = ({ page }: Editor) => page.locator('[data-tip="history.undo"]');
const namesSent = (editor: Editor) => editor.sent.map(({ name }) => name);

/** Everything stored but the sides' generations and the page's own notes. */
async function engineState(editor: Editor) {
  const stored = await editor.storedState();
  const side = (copy?: object) => copy && { ...copy, __seq: undefined };
  const { seqLive, lfoShapes, selectedDegrees, ratioLocked, glideMode, envFeel, localTuning } = stored;
  const sides = [side(stored.snapshotADsp), side(stored.snapshotBDsp)];
  return {
    plains: await editor.plains(),
    sides,
    seqLive,
    lfoShapes,
    selectedDegrees,
    ratioLocked,
    glideMode,
    envFeel,
    localTuning,
  };
}

test('opening the editor changes nothing and files no undo step', async ({ unopened: editor }) => {
  const before = (await editor.host.ask('params')).plain;
  await editor.open();
  expect(await editor.plains()).toEqual(before);
  expect(namesSent(editor).filter(isParamKey)).toEqual([]);
  expect(await editor.host.ask('events')).toMatchObject({
    events: expect.not.arrayContaining([expect.objectContaining({ type: 'begin' })]),
    dirty: 0,
  });
  expect(await undoButton(editor).isDisabled()).toBe(true);
  expect(await editor.page.locator('.preset-name [role="status"]').textContent()).toBe('init');
});

test('a loaded project comes back bit for bit after the editor has opened on it', async ({ editor }) => {
  await editor.importPreset(writeTavroFile('Wild', randomState(seededRandom(11), true)));
  await editor.page.keyboard.press('Tab');
  await editor.settle();
  await editor.host.ask('loadState', await editor.host.ask('saveState'));
  const before = await engineState(editor);

  await editor.open();
  expect(namesSent(editor)).toEqual(expect.arrayContaining(['__snapshotA', '__snapshotB']));
  expect(await engineState(editor)).toEqual(before);
  expect(await undoButton(editor).isDisabled()).toBe(true);
  expect(await editor.page.locator('.preset-name [role="status"]').textContent()).toBe('Wild');
  expect(await editor.page.locator('.backplate').isVisible()).toBe(true);
});

test('host automation shows on the page and is not sent back', async ({ editor }) => {
  editor.sent = [];
  await editor.host.ask('param', { key: 'fold', value: 0.5 });
  await editor.settle();
  expect(await foldKnob(editor).getAttribute('aria-valuetext')).toBe('4.5');

  // On the way from that value on side A to the default patch's 3 on side B.
  await editor.host.ask('param', { key: 'crossfader', value: 0.4 });
  await editor.settle();
  expect(await foldKnob(editor).getAttribute('aria-valuetext')).toBe('3.9');
  expect(namesSent(editor).filter((name) => name !== '__uiState')).toEqual([]);
});

test("resetting a morphed knob to the other side's value is kept", async ({ editor }) => {
  await editor.host.ask('param', { key: 'crossfader', value: 1 });
  await editor.settle();
  const box = (await foldKnob(editor).boundingBox())!;
  await editor.page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
  await editor.page.waitForTimeout(400);
  expect(Number((await editor.storedState()).snapshotBDsp.__exact.fold)).toBeCloseTo(1.8);
  expect(await foldKnob(editor).getAttribute('aria-valuetext')).toBe('1.8');
});

test('Init gives the sound of a new instrument', async ({ editor }) => {
  const fresh = await engineState(editor);
  await editor.importPreset(writeTavroFile('Wild', randomState(seededRandom(3), true)));
  expect(await editor.plain('fold')).not.toBeCloseTo(1.8);
  await editor.page.locator('.preset-name').click();
  await editor.button('Init').click();

  const withoutExact = (state: typeof fresh) => ({
    ...state,
    sides: state.sides.map((side) => ({ ...side, __exact: undefined })),
  });
  expect(withoutExact(await engineState(editor))).toEqual(near(withoutExact(fresh), 5));
});

test('a version 4 preset reaches the engine migrated and folded', async ({ editor }) => {
  await editor.importPreset(
    presetDocument({
      version: 4,
      envelope: { model: 'pluck', decay: 0.5 },
      filter: { drive: 0.3 },
      modulation: { starts: { fold: 0.2 }, depths: { fold: 0.6 } },
      seqLanes: { lane1: { enabled: true, target: 2 } },
      morph: { snapshotA: { shapeMode: 3, feedback: 0.4 } },
    }),
  );
  // prettier-ignore
  expect(await editor.plains()).toMatchObject(near({
    sustain: 0, release: 0.5, driveA: 0.3, shapeMode: 0, modFoldEnd: 0,
    mod1Source: 2, mod1Target: 3, mod1Amount: 0.2, mod1Offset: 0.4, mod2Source: 9, mod2Target: 1, mod2Amount: 1,
  }) as object);
  const stored = await editor.storedState();
  expect(stored.snapshotADsp).toMatchObject({ shapeMode: 1, feedback: 0.7 });
  expect(stored.snapshotBDsp).toBeUndefined();
  await editor.host.ask('message', { name: '__undo', value: 1 });
  expect(await editor.plain('sustain')).toBeCloseTo(0.55);
});

test('an older pair of sides that names no source plays the live one from both ends of the fader', async ({
  editor,
}) => {
  const modulation = { starts: { fold: 0.2 }, depths: { fold: 0.6 }, sources: { fold: 'env' } };
  const morph = { snapshotA: { fold: 0.2 }, snapshotB: { fold: 0.6 } };
  await editor.importPreset(presetDocument({ version: 6, modulation, morph }));
  // ENV1 is the fourth slot source and fold the fourth target; an envelope rises by its amount from its offset.
  const cable = { mod1Source: 3, mod1Target: 3, mod1Amount: 0.4, mod1Offset: 0.2, mod1Side: 0 };
  expect(await editor.plains()).toMatchObject(near(cable) as object);
  const stored = await editor.storedState();
  for (const side of [stored.snapshotADsp, stored.snapshotBDsp])
    expect(side).toMatchObject(
      near({ mod1Source: 3 / 127, mod1Target: 3 / 127, mod1Amount: 0.7, mod1Offset: 0.6 }) as object,
    );
  for (const fader of [0, 1]) {
    await editor.host.ask('param', { key: 'crossfader', value: fader });
    expect(await editor.plains(), `fader ${fader}`).toMatchObject(near(cable) as object);
  }
});

test('an unanswered start waits, gives up and can be tried again', async ({ unopened: editor }) => {
  const readies = () => namesSent(editor).filter((name) => name === '__ready').length;
  editor.lose = ({ name }) => name === '__ready';
  await editor.load();
  for (const sent of [2, 3, 4]) {
    await editor.letTimePass();
    await editor.page.getByText('loading your sound').waitFor();
    expect(readies()).toBe(sent);
  }
  await editor.letTimePass();
  await editor.page.getByText('your sound has not loaded').waitFor();
  expect(readies()).toBe(4);
  expect(await editor.page.locator('[data-held]').count()).toBe(1);

  // The press itself is lost as well; the retry after it gets through.
  editor.lose = ({ name }) => name === '__ready' && readies() === 5;
  await editor.button('try again').click();
  await editor.letTimePass();
  await editor.page.locator('[data-held]').waitFor({ state: 'detached' });
  expect(readies()).toBe(6);
});

test('a single module waits for the sound as the whole plate does', async ({ unopened: editor }) => {
  editor.lose = ({ name }) => name === '__ready';
  await editor.load('?module=wavefolder');
  // Fold at 7.3, over its range of 1 to 8.
  await editor.host.ask('param', { key: 'fold', value: 0.9 });
  await editor.letTimePass();
  const fold = editor.page.getByRole('slider', { name: 'Fold', exact: true });
  await fold.focus();
  await editor.page.keyboard.press('ArrowUp');
  await editor.settle();
  expect(editor.sent.filter(({ name }) => name === 'fold')).toEqual([]);
  expect(await editor.page.locator('[data-held]').count()).toBe(1);
  await editor.page.getByText('loading your sound').waitFor();

  editor.lose = () => false;
  await editor.letTimePass();
  await editor.page.locator('[data-held]').waitFor({ state: 'detached' });
  expect(await fold.getAttribute('aria-valuetext')).toBe('7.3');
  expect(await editor.plain('fold')).toBeCloseTo(7.3, 5);
});

test('a state without a view state gets the default cables only where it has none', async ({ editor }) => {
  await editor.importPreset(presetDocument({ mod: [{ slot: 1, source: 'key', target: 'FM', amount: 0.5 }] }));
  await editor.page.evaluate('virelaSetUIState(null)');
  expect(await editor.plains()).toMatchObject(
    near({ mod1Source: 12, mod1Amount: 0.5, mod2Source: 1, mod2Target: 1, mod2Amount: 0.075 }) as object,
  );
});

test('keys go to the host, except while the user types', async ({ editor }) => {
  const { keyboard } = editor.page;
  await keyboard.down('Space');
  await keyboard.down('Space');
  await keyboard.up('Space');
  await editor.page.locator('.preset-name').click();
  await editor.button('Save As').click();
  await keyboard.type('a b');
  await editor.button('Cancel').click();
  await editor.settle();
  expect(editor.sent.filter(({ name }) => /^__(hostKey|keyboard)/.test(name))).toEqual([
    { name: '__hostKeyDown', value: 32 },
    { name: '__hostKeyUp', value: 32 },
    { name: '__keyboard', value: 1 },
    { name: '__keyboard', value: 0 },
  ]);
});

test('a roll changes its module, keeps shapes and tuning, and is one undo step', async ({ editor }) => {
  const { lfoShapes, tuning } = randomState(seededRandom(1), false);
  await editor.importPreset(presetDocument({ lfoShapes, tuning }));
  const before = await engineState(editor);
  await editor.page.locator('[data-tip="seed.flt"]').click();
  const after = await engineState(editor);
  expect(after.plains.cutoffA).not.toBeCloseTo(4500);
  expect(after).toMatchObject({
    plains: { fold: expect.closeTo(1.8) },
    lfoShapes: before.lfoShapes,
    localTuning: before.localTuning,
  });
  await expect.poll(() => editor.page.locator('.preset-name').textContent()).toBe('Test *');

  await undoButton(editor).click();
  expect(await engineState(editor)).toEqual(before);
  await expect.poll(() => editor.page.locator('.preset-name').textContent()).toBe('Test');
});

test("a preset's own tuning and shapes do not outlive it, and picks that the next tuning lacks are dropped", async ({
  editor,
}) => {
  const { lfoShapes } = randomState(seededRandom(1), false);
  const tuning = { name: 'nineteen', intervals: Array.from({ length: 19 }, (_, degree) => 2 ** (degree / 19)) };
  const ratioLock = {
    selectedDegrees: [
      [3, 0],
      [17, 0],
    ],
  };
  await editor.importPreset(presetDocument({ lfoShapes, tuning, ratioLock }));
  await editor.open();
  expect(await editor.storedState()).toMatchObject({
    ...ratioLock,
    localTuning: { name: 'nineteen' },
    lfoShapes: expect.stringContaining('RISE'),
  });

  await editor.importPreset(presetDocument({ ratioLock }));
  const stored = await editor.storedState();
  expect([stored.localTuning, stored.selectedDegrees]).toEqual([undefined, [[3, 0]]]);
  expect(stored.lfoShapes).not.toContain('RISE');
});

test('a lane that drives the morph moves the knobs but does not mark the preset modified', async ({ editor }) => {
  const lane1 = { enabled: true, target: 4, runMode: 0, stepCount: 1, steps: [1] };
  await editor.importPreset(
    presetDocument({ seqLanes: { lane1 }, morph: { snapshotA: { fold: 0 }, snapshotB: { fold: 1 }, linked: true } }),
  );
  await editor.host.ask('noteOn', { key: 60 });
  await expect.poll(() => foldKnob(editor).getAttribute('aria-valuetext')).toBe('8.0');
  await editor.settle();
  expect(await editor.page.locator('.preset-name').textContent()).toBe('Test');
  expect(namesSent(editor)).not.toContain('crossfader');
});

test('the capture that completes a pair leaves the page with the sides that the engine holds', async ({ editor }) => {
  const lock = editor.page.getByRole('button', { name: 'Filter A lock' });
  await editor.importPreset(presetDocument());
  await editor.page.locator('[data-tip^="morph.a"]').click();
  await editor.drag(foldKnob(editor), { x: 0, y: -120 });
  await lock.click();
  editor.sent = [];
  await editor.page.locator('[data-tip^="morph.b"]').click();
  // The capture alone goes over. The engine writes the edits into side A as well, and says so.
  expect(await editor.plain('fold')).toBeCloseTo(3.55, 5);
  expect(namesSent(editor)).toContain('__snapshotB');
  expect(namesSent(editor)).not.toContain('__ready');
  const { snapshotA, snapshotADsp, snapshotBDsp } = await editor.storedState();
  expect([snapshotADsp.fold, snapshotBDsp.fold]).toEqual(near([0.3642857, 0.3642857], 5));
  expect([snapshotADsp.__lockA, snapshotA.filterLockA]).toEqual([1, 1]);
  expect(await lock.getAttribute('aria-pressed')).toBe('true');

  // Halfway between the sides, the page shows their blend; with side A as it was captured, that would be 2.7.
  await editor.host.ask('param', { key: 'crossfader', value: 0.5 });
  expect(await editor.plain('fold')).toBeCloseTo(3.55, 5);
  expect(await foldKnob(editor).getAttribute('aria-valuetext')).toMatch(/^3\.[56]$/);
});

test('the sides that the engine fills when a pair completes show at once', async ({ editor }) => {
  await editor.importPreset(presetDocument({ oscillator: { fold: 1 } }));
  await editor.page.locator('[data-tip^="morph.a"]').click();
  await editor.drag(foldKnob(editor), { x: 0, y: -30 });
  await editor.page.locator('[data-tip^="morph.b"]').click();
  // The edit made while side A stood alone went into side A as well; the fader is on it.
  expect(await editor.plain('fold')).toBeCloseTo(1.4375, 5);
  expect(await foldKnob(editor).getAttribute('aria-valuetext')).toBe('1.4');
});

test('undo and redo across a load show the sound that they bring back', async ({ editor }) => {
  const mixBar = editor.page.getByRole('slider', { name: 'Reverb Mix', exact: true });
  // The view may draw between the values that a step pushes and the sides after them.
  editor.framed = true;
  await editor.importPreset(presetDocument({ name: 'Glass Pad', oscillator: { fold: 3 }, reverb: { mix: 0.5 } }));
  for (const [step, fold, mix, name] of [
    ['undo', '1.8', '15%', 'init'],
    ['redo', '3.0', '50%', 'Glass Pad'],
  ]) {
    await editor.page.locator(`[data-tip="history.${step}"]`).click();
    await editor.settle();
    expect([
      await foldKnob(editor).getAttribute('aria-valuetext'),
      await mixBar.getAttribute('aria-valuetext'),
    ]).toEqual([fold, mix]);
    expect(await editor.page.locator('.preset-name [role="status"]').textContent()).toBe(name);
  }
});

test('a run of wheel notches over a morphed knob steps from its own notches', async ({ editor }) => {
  const attack = editor.page.getByRole('slider', { name: 'Amp Env Attack', exact: true });
  const position = async () => Number(await attack.getAttribute('aria-valuenow'));
  editor.framed = true;
  for (let run = 0; run < 4; run++) {
    const morph = { position: 0.67, snapshotA: { attack: 0.985 }, snapshotB: { attack: 0.93 } };
    await editor.importPreset(presetDocument({ name: `Run ${run}`, morph }));
    const start = await position();
    await attack.hover();
    for (const notch of [-100, -100, -100, 100]) await editor.page.mouse.wheel(0, notch);
    await editor.settle();
    expect(await position(), `run ${run}`).toBeCloseTo(start + 0.02, 6);
  }
});

test('a lone side is marked once the sound has been edited away from it', async ({ editor }) => {
  const sideA = editor.page.locator('[data-tip^="morph.a"]');
  await editor.importPreset(presetDocument());
  await sideA.click();
  await editor.settle();
  expect(await sideA.getAttribute('aria-description')).toBeNull();
  await editor.drag(foldKnob(editor), { x: 0, y: -120 });
  expect(await sideA.getAttribute('aria-description')).toBe('changed since its capture');
});

test('what the host automated behind a closed editor shows as it sounds', async ({ editor }) => {
  await editor.close();
  for (const [key, value] of Object.entries({ fold: 0.5, crossfader: 0.4 })) {
    await editor.host.ask('param', { key, value });
    await editor.host.ask('render', { frames: 4800 });
  }
  await editor.open();
  expect(await foldKnob(editor).getAttribute('aria-valuetext')).toBe('3.9');

  // The view may draw a frame between a parameter and the view state, whose fader position is an older one.
  await editor.page.evaluate(`virelaSetParam('crossfader', 0.4)`);
  await editor.settle();
  const stale = JSON.stringify({ ...(await editor.storedState()), crossfaderPos: 0 });
  await editor.page.evaluate(`virelaSetUIState(${JSON.stringify(stale)})`);
  expect((await editor.storedState()).crossfaderPos).toBeCloseTo(0.4);
});

test('a view state that does not say whether an LFO is on leaves it as it is', async ({ editor }) => {
  const power = editor.page.locator('[data-tip="lfo.enable"]').first();
  await power.click();
  for (const lfo1 of [{}, { enabled: 1 }, null]) {
    const stored = JSON.stringify({ ...(await editor.storedState()), lfo1 });
    await editor.page.evaluate(`virelaSetUIState(${JSON.stringify(stored)})`);
    await editor.settle();
    expect(await power.getAttribute('aria-pressed'), JSON.stringify(lfo1)).toBe('false');
  }
});

test('a patch that goes unanswered or is refused says so', async ({ editor }) => {
  editor.lose = ({ name }) => name === '__applyPatch';
  await editor.importPreset(presetDocument({ oscillator: { fold: 7 } }));
  await editor.letTimePass();
  await editor.page.getByText("couldn't reach the plugin").waitFor();

  await editor.host.ask('message', { name: '__applyPatch', value: '{"gen":1}' });
  await editor.page.getByText("couldn't load this preset (params)").waitFor();
  await expect.poll(() => foldKnob(editor).getAttribute('aria-valuetext')).toBe('1.8');
  expect(await editor.page.locator('.preset-name [role="status"]').textContent()).toBe('init');
});

test('a preset whose texts hold half a surrogate pair loads, and an unreadable patch is reported', async ({
  editor,
}) => {
  const half = '\ud800';
  const oscillator = { fold: 7, type: 'granular', sample: `/nowhere/${half}.wav` };
  const tuning = { name: `Odd ${half}`, intervals: [1.25, 2], labels: [`a${half}`, 'b'] };
  await editor.importPreset(presetDocument({ name: `Pad ${half}`, oscillator, tuning }));
  expect((await editor.storedState()).presetName).toBe('Pad \uFFFD');
  expect(await editor.plain('fold')).toBeCloseTo(7);
  expect(await editor.page.getByRole('alert').count()).toBe(0);

  // A document that the plug-in cannot read at all is answered without its generation.
  editor.lose = ({ name }) => name === '__applyPatch';
  await editor.importPreset(presetDocument({ oscillator: { fold: 3 } }));
  await editor.host.ask('message', { name: '__applyPatch', value: '{"gen":' });
  await editor.page.getByText("couldn't load this preset (not JSON)").waitFor();
  await editor.letTimePass();
  expect(await editor.page.getByText("couldn't reach the plugin").count()).toBe(0);
});

test('a preset whose every number is out of range loads and leaves the page standing', async ({ editor }) => {
  // The slots stay free for the sections, which such numbers switch on.
  const sound = { ...writeTavroFile('Wild', randomState(seededRandom(5), true)), mod: undefined };
  for (const wild of [-7.5, 99.5, 1e300]) {
    const text = JSON.stringify(sound, (_, value) => (typeof value === 'number' ? wild : value));
    await editor.importPreset({ ...JSON.parse(text), name: `Wild ${wild}` });
    expect((await editor.storedState()).presetName).toBe(`Wild ${wild}`);
    expect(await editor.page.locator('#root').innerHTML()).not.toMatch(/NaN|Infinity|undefined/);
  }
});
