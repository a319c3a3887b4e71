// The factory bank as a fresh profile receives it, played on the real plug-in.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test, vi } from 'vitest';
import { loadPreset, PHRASES, playPhrase } from '../support/audition';
import { test as editorTest } from '../support/editor';
import { PluginHost } from '../support/pluginHost';

const FOLDER_SIZES = {
  'Lab 1 Orbital Bells': 17,
  'Lab 2 Singing Filters': 12,
  'Lab 3 Key Console': 32,
  'Lab 4 Low Orbit Bass': 25,
  'Lab 5 Arp Sequence Bay': 8,
  'Lab 6 Greenhouse Pads': 9,
};

/** The limiter's ceiling is 0.87, so a peak below this one has passed it untouched. */
const HIGHEST_PEAK = 0.82;
const QUIETEST_DB = -40;
const LOUDNESS_SPREAD_DB = 4;

const home = mkdtempSync(join(tmpdir(), 'virela-bank-'));
const library = join(home, 'Tavros', 'Virela');
const warn = vi.spyOn(console, 'warn');

function filesIn(folder: string) {
  return readdirSync(join(library, folder), { withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map(({ name }) => ({ name, text: readFileSync(join(library, folder, name), 'utf8') }));
}

beforeAll(() => new PluginHost(home).stop());
afterAll(() => rmSync(home, { recursive: true, force: true }));

test('a fresh profile gets presets of every version and five tunings', () => {
  const versions: Record<number, number> = {};
  for (const { name, text } of Object.keys(PHRASES).flatMap((folder) => filesIn(join('Factory', folder)))) {
    const preset = JSON.parse(text);
    versions[preset.version] = (versions[preset.version] ?? 0) + 1;
    expect(`${preset.name}.tavro`).toBe(name);
    expect(/[^\r]\n/.test(text), `${name} has a bare line feed`).toBe(false);
  }
  expect(versions).toEqual({ 4: 3, 5: 2, 6: 27, 9: 72 });

  const degreeCounts = filesIn('Tunings').map(({ text }) => {
    const [, count, ...degrees] = text.split('\r\n').filter((line) => line && !line.startsWith('!'));
    expect(degrees).toHaveLength(Number(count));
    return degrees.length;
  });
  expect(degreeCounts.sort((a, b) => a - b)).toEqual([7, 9, 12, 24, 31]);
});

test.concurrent.for(Object.entries(PHRASES))(
  'the presets of Factory/%s sound evenly, clear the limiter and die away',
  async ([folder, phrase], { expect, onTestFinished }) => {
    const host = new PluginHost(home);
    onTestFinished(() => host.stop());
    const played = [];
    for (const { name, text } of filesIn(join('Factory', folder))) {
      await loadPreset(host, text);
      played.push({ name, ...(await playPhrase(host, phrase)) });
    }

    const median = played.map(({ loudness }) => loudness).sort((a, b) => a - b)[Math.floor(played.length / 2)]!;
    for (const { name, loudness, peak, faded } of played) {
      expect.soft(loudness, `${name} sounds`).toBeGreaterThan(QUIETEST_DB);
      expect.soft(Math.abs(loudness - median), `${name} is level`).toBeLessThan(LOUDNESS_SPREAD_DB);
      expect.soft(peak, `${name} clears the limiter`).toBeLessThan(HIGHEST_PEAK);
      expect.soft(faded, `${name} dies away`).toBe(true);
    }
    expect(warn).not.toHaveBeenCalled();
  },
);

editorTest('the browser shows the bank and loads from it', async ({ editor }) => {
  await editor.page.locator('.preset-name').click();
  await editor.button('FACTORY').click();
  for (const [folder, size] of Object.entries(FOLDER_SIZES))
    expect(await editor.button(folder).locator('.tree-count').textContent()).toBe(String(size));

  await editor.button('Lab 4 Low Orbit Bass').click();
  await editor.button('Acid Thruster').click();
  await expect.poll(() => editor.plain('filterTypeA')).toBe(1);
  expect(await editor.page.locator('.preset-name [role="status"]').textContent()).toBe('Acid Thruster');
  expect(await editor.levelOfNote(36)).toBeGreaterThan(0.03);
});
