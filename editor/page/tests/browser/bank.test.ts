// The factory bank as a fresh profile receives it, played on the real plug-in.
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test, vi } from 'vitest';
import { BEND_KEYS, loadPreset, PHRASES, playBend, playPhrase } from '../support/audition';
import { test as editorTest } from '../support/editor';
import { integratedLoudness, LOUDNESS_RATE } from '../support/loudness';
import { PluginHost } from '../support/pluginHost';
import { bandSpectrum, foldedPower, spectralDistance, SPECTRUM_RATE } from '../support/spectrum';
import { range } from '../../src/util/numbers';

const FOLDER_SIZES = {
  'Lab 1 Orbital Bells': 17,
  'Lab 2 Singing Filters': 12,
  'Lab 3 Key Console': 32,
  'Lab 4 Low Orbit Bass': 25,
  'Lab 5 Arp Sequence Bay': 8,
  'Lab 6 Greenhouse Pads': 9,
};

/** The limiter's ceiling is 0.87, so a true peak below this one has passed it untouched. */
const HIGHEST_PEAK = 0.82;
const QUIETEST_LUFS = -40;
/** How far a take may lie from the folder's median, and how far the two sides of the fader from each other. */
const FOLDER_SPREAD_LU = 4;
const SIDES_SPREAD_LU = 2.5;
/** How far a point of the fader may lie outside the span of its two sides, where a blend can cancel what each plays. */
const SWEEP_SPREAD_LU = 3;
const SWEEP = range(11).map((tenth) => tenth / 10);
/** Partials folded back from above half the sample rate, against the power of the whole note. */
const MOST_FOLDED_DB = -40;
/** How far apart the spectra of the two sides must lie for the fader to be worth moving. */
const SIDES_APART_DB = 6;
/** More steps than the bank has tunings, for writing them once the presets are in place. */
const TUNING_STEPS = 20;

const home = mkdtempSync(join(tmpdir(), 'virela-bank-'));
const library = join(home, 'Tavros', 'Virela');
const warn = vi.spyOn(console, 'warn');

function filesIn(folder: string) {
  return readdirSync(join(library, folder), { withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map(({ name }) => ({ name, text: readFileSync(join(library, folder, name), 'utf8') }));
}

/** Every take has an instance of its own, and as many play at once as the machine has cores. */
const hosts = { free: Math.max(2, availableParallelism()), waiting: [] as (() => void)[] };
let takes = 0;
async function audition<T>(text: string, fader: number, play: (host: PluginHost, file: string) => Promise<T>) {
  if (hosts.free > 0) --hosts.free;
  else await new Promise<void>((start) => hosts.waiting.push(start));
  try {
    // A fresh instance, so that free-running LFOs start alike whatever was played before.
    const host = new PluginHost(home);
    const file = join(home, `take-${++takes}.f32`);
    try {
      await loadPreset(host, text, fader);
      return await play(host, file);
    } finally {
      await host.stop();
      rmSync(file, { force: true });
    }
  } finally {
    const next = hosts.waiting.shift();
    if (next) next();
    else ++hosts.free;
  }
}

const median = (values: number[]) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const percent = (fader: number) => `${Math.round(fader * 100)} %`;

// The plug-in writes the bank a step at a time, in the main-thread callbacks that it asks the host for after each call,
// and the tunings after the presets' stamp.
beforeAll(async () => {
  const host = new PluginHost(home);
  for (let step = 0; step < 1000 && !existsSync(join(library, '.factory-bank')); ++step) await host.ask('params');
  for (let step = 0; step < TUNING_STEPS; ++step) await host.ask('params');
  await host.stop();
});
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

test('the loudness meter reads a tone at the level that the recommendation gives it', () => {
  const tone = (amplitude: number, hz: number) =>
    Float32Array.from(
      { length: LOUDNESS_RATE * 3 },
      (_, i) => amplitude * Math.sin((2 * Math.PI * hz * i) / LOUDNESS_RATE),
    );
  // A full-scale 997 Hz sine on both channels reads 0 LUFS, on one channel 3 LU less.
  expect(integratedLoudness([tone(1, 997), tone(1, 997)])).toBeCloseTo(0, 1);
  expect(integratedLoudness([tone(1, 997), tone(0, 997)])).toBeCloseTo(-3.01, 1);
  expect(integratedLoudness([tone(0.1, 997), tone(0.1, 997)])).toBeCloseTo(-20, 1);
  // The lows count for less.
  expect(integratedLoudness([tone(0.1, 30), tone(0.1, 30)])).toBeLessThan(-22);
  // Stretches 10 LU below the rest do not count, and silence does not either.
  const quieter = Float32Array.from(tone(0.1, 997), (sample, i) => (i < LOUDNESS_RATE ? sample : sample * 0.18));
  expect(Math.abs(integratedLoudness([quieter, quieter]) + 20)).toBeLessThan(1);
  expect(integratedLoudness([new Float32Array(LOUDNESS_RATE), new Float32Array(LOUDNESS_RATE)])).toBe(-Infinity);
});

test('the folding meter finds the partials that run against a bend, and only those', () => {
  const seconds = 1;
  const ratio = 2 ** (2 / 12); // per second
  const rate = SPECTRUM_RATE;
  // A tone whose partials at 2 and 7 kHz rise with the bend, and one at 31 kHz that folds to 17 kHz and falls.
  const tone = (folded: number, noise = 0) => {
    let seed = 1;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647) * 2 - 1;
    const phases = [0, 0, 0];
    return Float32Array.from({ length: rate * seconds }, (_, i) => {
      const bent = ratio ** (i / rate);
      return [2000, 7000, 31000].reduce((sum, hz, partial) => {
        phases[partial]! += (2 * Math.PI * hz * bent) / rate;
        return sum + [0.5, 0.2, folded][partial]! * Math.sin(phases[partial]!);
      }, noise * random());
    });
  };
  const total = 0.5 ** 2 + 0.2 ** 2;
  const at = (folded: number, noise?: number) => {
    const channel = tone(folded, noise);
    return foldedPower([channel, channel], rate * 0.1, rate * 0.9, ratio);
  };
  expect(at(0)).toBeLessThan(-90);
  expect(at(0, 0.01)).toBeLessThan(-60);
  expect(at(0.01)).toBeCloseTo(10 * Math.log10(0.01 ** 2 / total), 0);
  expect(at(0.01, 0.01)).toBeCloseTo(10 * Math.log10(0.01 ** 2 / total), 0);
});

test('the spectra of two takes lie as far apart as their bands differ', () => {
  const rate = SPECTRUM_RATE;
  const tone = (...partials: [hz: number, amplitude: number][]) =>
    Float32Array.from({ length: rate }, (_, i) =>
      partials.reduce((sum, [hz, amplitude]) => sum + amplitude * Math.sin((2 * Math.PI * hz * i) / rate), 0),
    );
  const spectrum = (channel: Float32Array) => bandSpectrum([channel, channel]);
  const dull = spectrum(tone([200, 0.5], [400, 0.25]));
  // Level alone is no difference, and a different timbre is.
  expect(spectralDistance(dull, spectrum(tone([200, 0.1], [400, 0.05])))).toBeLessThan(0.1);
  expect(spectralDistance(dull, spectrum(tone([200, 0.5], [400, 0.25], [3000, 0.5])))).toBeGreaterThan(SIDES_APART_DB);
});

test.concurrent.for(Object.entries(PHRASES))(
  'the presets of Factory/%s sound evenly across the fader on every phrase, clear the limiter, fold nothing back and die away',
  { timeout: 1_200_000 },
  async ([folder, phrases], { expect }) => {
    const played = await Promise.all(
      filesIn(join('Factory', folder)).map(async ({ name, text }) => ({
        name,
        phrases: await Promise.all(
          phrases.map((phrase) =>
            Promise.all(
              SWEEP.map((fader) =>
                audition(text, fader, (host, file) =>
                  playPhrase(host, phrase.notes, file, { spectrum: fader === 0 || fader === 1 }),
                ),
              ),
            ),
          ),
        ),
        folded: await Promise.all(
          [0, 1].map((fader) => audition(text, fader, (host, file) => playBend(host, BEND_KEYS[folder]!, file))),
        ),
      })),
    );

    const medians = phrases.map((_, at) =>
      median(played.flatMap(({ phrases }) => phrases[at]!.map(({ loudness }) => loudness))),
    );
    for (const { name, phrases: takes, folded } of played) {
      const apart: number[] = [];
      takes.forEach((sweep, at) => {
        const { kind } = phrases[at]!;
        const [a, b] = [sweep[0]!, sweep[SWEEP.length - 1]!];
        const [quieter, louder] = [Math.min(a.loudness, b.loudness), Math.max(a.loudness, b.loudness)];
        sweep.forEach(({ loudness, peak, faded }, point) => {
          const where = `${name} at ${percent(SWEEP[point]!)} with ${kind}`;
          expect.soft(loudness, `${where} sounds`).toBeGreaterThan(QUIETEST_LUFS);
          expect
            .soft(Math.abs(loudness - medians[at]!), `${where} is level with its folder`)
            .toBeLessThan(FOLDER_SPREAD_LU);
          expect.soft(loudness, `${where} keeps up with its sides`).toBeGreaterThan(quieter - SWEEP_SPREAD_LU);
          expect.soft(loudness, `${where} stays below its sides`).toBeLessThan(louder + SWEEP_SPREAD_LU);
          expect.soft(peak, `${where} clears the limiter`).toBeLessThan(HIGHEST_PEAK);
          expect.soft(faded, `${where} dies away`).toBe(true);
        });
        expect
          .soft(louder - quieter, `${name} keeps its level across the fader with ${kind}`)
          .toBeLessThan(SIDES_SPREAD_LU);
        apart.push(spectralDistance(a.bands!, b.bands!));
      });
      expect
        .soft(
          apart.reduce((sum, distance) => sum + distance) / apart.length,
          `${name} sounds different at its two sides`,
        )
        .toBeGreaterThan(SIDES_APART_DB);
      folded.forEach((power, side) =>
        expect.soft(power, `${name} folds partials back at side ${'AB'[side]}`).toBeLessThan(MOST_FOLDED_DB),
      );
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
