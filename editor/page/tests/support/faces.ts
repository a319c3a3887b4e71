import type { Page } from 'playwright-core';

/** The address that offers every face. */
export const EVERY_FACE = '?kit=1&osc=2';

/** Shows every face and screen of the plate in turn, several at a time, and calls back at each stop. */
export async function tourFaces(page: Page, visit: (stop: string) => Promise<void>): Promise<void> {
  const click = (tip: string, nth = 0) => page.locator(`button[data-tip="${tip}"]`).nth(nth).click();
  const choose = (name: string) => page.getByRole('radio', { name, exact: true }).first().click();
  const press = (name: string) => page.getByRole('button', { name, exact: true }).click();
  const pick = async (tip: string, nth: number, name: string) => {
    await click(tip, nth);
    await page.getByRole('option', { name, exact: true }).click();
  };
  const turnUp = async (name: string) => {
    await page.getByRole('slider', { name, exact: true }).hover();
    await page.mouse.down();
    await page.mouse.move(1340, -3000);
    await page.mouse.up();
  };

  await page.locator('.sample-label').waitFor();
  await visit('granular');

  await choose('Analog');
  await choose('Garden');
  await choose('vel');
  await click('mpe.open');
  await click('mpe.units');
  await pick('mpe.press', 0, 'fold character');
  await pick('seq.plays', 0, 'AT RATE');
  await pick('seq.plays', 1, 'AT 1/16D');
  await pick('seq.delay', 1, '1/16D');
  await visit('analog, MPE, garden and velocity');

  await choose('Complex');
  await choose('Carrier');
  await choose('pitch');
  await press('Kit');
  await press('Pad 2');
  await press('Pad 2');
  await press('Draw LFO 2');
  await page.getByRole('button', { name: /^LFO Pair Mode/ }).click();
  await visit('kit, pitch envelope and shape editor');

  await choose('User');
  await click('lfo.editor.save');
  await visit('shape library and name sheet');

  await click('lfo.editor.close');
  await press('Kit');
  await choose('Grid');
  await choose('env 2');
  await choose('attack');
  for (const degree of [1, 10, 11]) await page.getByRole('checkbox').nth(degree).click();
  for (const tip of [
    'env.time',
    'env.trigger',
    'fold.character',
    'filter.type',
    'filter.drive',
    'osc.color',
    'gate.switch',
    'seq.enable.2',
    'seq.random',
  ])
    await click(tip);
  await press('Capture A');
  await press('Capture B');
  await page.locator('[data-tip="seq.enable.1"]').dblclick();
  await page.locator('[data-tip="seq.lane.morph"]').first().click();
  for (const name of ['Glide', 'LPG Tone', 'Env 2 Key Track', 'Env 2 Repeat', 'Filter A Key Track', 'Reverb Decay'])
    await turnUp(name);
  await visit('long words and full knobs');

  await choose('back');
  await visit('back plate');
}
