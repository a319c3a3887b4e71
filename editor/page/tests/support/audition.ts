// Plays a preset through the page's reader and the real plug-in, with a phrase that suits its folder.
import { readFileSync, writeFileSync } from 'node:fs';
import { allocateModCables } from '../../src/sound/folding';
import { presetToPageState, readTavroFile } from '../../src/preset/read';
import { buildPatchBody } from '../../src/sound/patchDocument';
import { CABLE_VIEWS } from '../../src/sound/uiState';
import { range } from '../../src/util/numbers';
import { channelsOf, integratedLoudness, truePeak } from './loudness';
import { bandSpectrum, foldedPower } from './spectrum';
import { type PluginHost, SAMPLE_RATE } from './pluginHost';

/** Start and length count sixteenth notes; the velocity is an ordinary touch unless it is given. */
type Note = [key: number, start: number, length: number, velocity?: number];
/** A phrase of one kind, named for the messages. */
export interface Phrase {
  kind: string;
  notes: Note[];
}

const TEMPO = 120;
const SIXTEENTH_FRAMES = (SAMPLE_RATE * 15) / TEMPO;
const VELOCITY = 0.8;
const HARDEST = 1;
const LOUDEST_SIXTEENTHS = 4;
const LONGEST_TAIL_SECONDS = 15;
const FADED_DB = -50;

const chord = (keys: number[], start: number, length: number, velocity?: number) =>
  keys.map((key): Note => [key, start, length, velocity]);
/** Notes one after the other from `start`, each `length` sixteenths long and `every` apart. */
const line = (keys: number[], start: number, every: number, length = every, velocity?: number) =>
  keys.map((key, at): Note => [key, start + at * every, length, velocity]);
const hard = (notes: Note[]) => notes.map(([key, start, length]): Note => [key, start, length, HARDEST]);

/**
 * Three phrases of each folder's kind: the one the bank was first voiced to, another of its kind in other notes and
 * rhythm, and triads struck as hard as a player can, since several notes at once are what reach the limiter.
 */
// prettier-ignore
export const PHRASES: Record<string, Phrase[]> = {
  'Lab 1 Orbital Bells': [
    { kind: 'a melody', notes: [[72, 0, 8], [67, 8, 2], [76, 10, 2], [84, 12, 4]] },
    { kind: 'a melody in eighths', notes: line([76, 79, 72, 67, 72, 76], 0, 2) },
    { kind: 'triads struck hard', notes: hard([...chord([72, 76, 79], 0, 8), ...chord([69, 72, 76], 8, 8)]) },
  ],
  'Lab 2 Singing Filters': [
    { kind: 'a slow line', notes: [[57, 0, 10], [60, 10, 3], [64, 13, 5]] },
    { kind: 'a lead line in eighths', notes: line([57, 60, 62, 64, 67, 64, 62, 60], 0, 2) },
    { kind: 'triads struck hard', notes: hard([...chord([57, 60, 64], 0, 8), ...chord([53, 57, 60], 8, 8)]) },
  ],
  'Lab 3 Key Console': [
    { kind: 'notes then a chord', notes: [[60, 0, 7], [72, 8, 1], ...chord([48, 64, 67], 10, 6)] },
    { kind: 'other notes then a chord', notes: [[64, 0, 6], [67, 6, 2], ...chord([52, 60, 67], 8, 8)] },
    { kind: 'triads struck hard', notes: hard([...chord([60, 64, 67], 0, 8), ...chord([57, 62, 65], 8, 8)]) },
  ],
  'Lab 4 Low Orbit Bass': [
    { kind: 'a bass line', notes: [[36, 0, 7], [36, 8, 1], [48, 10, 1], [31, 12, 4]] },
    { kind: 'a staccato bass line', notes: line([33, 33, 45, 33, 40, 43, 33, 45], 0, 2, 1) },
    { kind: 'notes struck hard', notes: hard([...line([36, 43, 48, 28], 0, 2, 1), ...chord([36, 40, 43], 8, 8)]) },
  ],
  'Lab 5 Arp Sequence Bay': [
    { kind: 'held notes', notes: [[48, 0, 24], [55, 16, 8]] },
    { kind: 'held three-note chords', notes: [...chord([48, 51, 55], 0, 16), ...chord([53, 56, 60], 16, 16)] },
    { kind: 'triads struck hard', notes: hard([...chord([45, 48, 52], 0, 16), ...chord([50, 53, 57], 16, 16)]) },
  ],
  'Lab 6 Greenhouse Pads': [
    { kind: 'a held chord', notes: chord([48, 55, 64, 71], 0, 28) },
    { kind: 'chords in turn', notes: [...chord([45, 52, 60, 67], 0, 16), ...chord([41, 48, 57, 64], 16, 16)] },
    { kind: 'triads struck hard', notes: hard([...chord([55, 59, 62], 0, 12), ...chord([52, 55, 60], 12, 12)]) },
  ],
  '': [
    { kind: 'a note', notes: [[60, 0, 8]] },
    { kind: 'a line in eighths', notes: line([60, 64, 67, 72, 67, 64], 0, 2) },
    { kind: 'triads struck hard', notes: hard([...chord([60, 64, 67], 0, 8), ...chord([57, 60, 65], 8, 8)]) },
  ],
};

/** The key each folder's folding is heard at, near the top of its range, where folding is worst; struck hard. */
export const BEND_KEYS: Record<string, number> = {
  'Lab 1 Orbital Bells': 88,
  'Lab 2 Singing Filters': 84,
  'Lab 3 Key Console': 84,
  'Lab 4 Low Orbit Bass': 55,
  'Lab 5 Arp Sequence Bay': 72,
  'Lab 6 Greenhouse Pads': 76,
  '': 84,
};

export const decibels = (level: number) => 20 * Math.log10(level);

/** Loads the preset with the morph fader at `fader`, and lets the fader settle. */
export async function loadPreset(host: PluginHost, text: string, fader?: number): Promise<void> {
  const preset = readTavroFile(JSON.parse(text));
  const state = preset && presetToPageState(preset);
  const folding = state && allocateModCables(state, state.sides);
  if (!folding?.ok) throw new Error('The page refuses the preset');
  const { body } = buildPatchBody(folding.state, 1, {
    presetName: preset!.name,
    presetLocation: null,
    presetModified: false,
    theme: 'nightshade',
    plateSide: 'front',
    cableView: CABLE_VIEWS[0],
    localTuningFile: null,
  });

  let answer = '';
  host.onScript = (script) => (answer = /virelaApplyPatchDone\(.*/.exec(script)?.[0] ?? answer);
  await host.ask('message', { name: '__clearTuning', value: 0 });
  await host.ask('message', { name: '__applyPatch', value: JSON.stringify(body) });
  if (fader !== undefined) await host.ask('param', { key: 'crossfader', value: fader });
  await host.ask('render', { frames: SIXTEENTH_FRAMES });
  if (!/^virelaApplyPatchDone\(1, ?(true|1)/.test(answer)) throw new Error(`The plug-in refuses the preset: ${answer}`);
}

/**
 * Plays the notes and their tail, up to `longestTail` seconds of it, into the file, which it empties first.
 * `loudness` is the take's integrated loudness in LUFS and `peak` its true peak; a level that is not finite makes them
 * NaN. With `spectrum`, `bands` holds its third-octave spectrum.
 */
export async function playPhrase(
  host: PluginHost,
  notes: Note[],
  file: string,
  { longestTail = LONGEST_TAIL_SECONDS, spectrum = false } = {},
) {
  writeFileSync(file, '');
  const render = (frames: number) => host.ask('render', { frames, file });
  const end = Math.max(...notes.map(([, start, length]) => start + length));
  void host.ask('transport', { playing: true, tempo: TEMPO, beats: 0 });
  const steps = await Promise.all(
    range(end + 1).map((step) => {
      for (const [key, start, length] of notes) if (step === start + length) void host.ask('noteOff', { key });
      for (const [key, start, , velocity = VELOCITY] of notes)
        if (step === start) void host.ask('noteOn', { key, velocity });
      return render(SIXTEENTH_FRAMES);
    }),
  );

  // The tail has died away once it lies far below the loudest stretch of the phrase.
  const powers = steps.map(({ rms }) => (rms ?? NaN) ** 2 / LOUDEST_SIXTEENTHS);
  const windows = powers.map((_, at) => powers.slice(at, at + LOUDEST_SIXTEENTHS).reduce((sum, power) => sum + power));
  const loudest = decibels(Math.sqrt(Math.max(...windows)));
  let tailSeconds = 0;
  let faded = false;
  while (!faded && tailSeconds < longestTail) {
    const tail = await render(SAMPLE_RATE / 2);
    faded = decibels(tail.rms ?? NaN) < loudest + FADED_DB;
    tailSeconds += 0.5;
  }
  await host.ask('transport', { playing: false, tempo: TEMPO, beats: 0 });

  const channels = readTake(file);
  const finite = channels.every((channel) => channel.every(Number.isFinite));
  return {
    loudness: finite ? integratedLoudness(channels) : NaN,
    peak: finite ? truePeak(channels) : NaN,
    faded,
    tailSeconds,
    bands: spectrum && finite ? bandSpectrum(channels) : undefined,
  };
}

function readTake(file: string) {
  const bytes = readFileSync(file);
  return channelsOf(new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)));
}

const BEND_ONSET_SECONDS = 0.1;
const BEND_SECONDS = 1.2;
const BEND_STEP_FRAMES = 256;
const BEND_SEMITONES = 2;
/** The bend's first stretch is not judged, in case the plug-in smooths the bend and is slow to follow it. */
const BEND_SETTLE_SECONDS = 0.1;

/**
 * Holds `key` struck hard and bends it up by two semitones, evenly over a little more than a second, into the file.
 * The result is the power of the partials that fold back against the bend, in dB of the whole (see `foldedPower`).
 */
export async function playBend(host: PluginHost, key: number, file: string): Promise<number> {
  writeFileSync(file, '');
  const render = (frames: number) => host.ask('render', { frames, file });
  const bend = (amount: number) => {
    const value = Math.round(8192 + 8191 * amount);
    return host.ask('midi', { bytes: [0xe0, value & 0x7f, value >> 7] });
  };
  await host.ask('transport', { playing: true, tempo: TEMPO, beats: 0 });
  await bend(0);
  await host.ask('noteOn', { key, velocity: HARDEST });
  await render(SAMPLE_RATE * BEND_ONSET_SECONDS);
  const steps = Math.round((SAMPLE_RATE * BEND_SECONDS) / BEND_STEP_FRAMES);
  for (let step = 1; step <= steps; ++step) {
    await bend(step / steps);
    await render(BEND_STEP_FRAMES);
  }
  await host.ask('noteOff', { key });
  await render(SAMPLE_RATE / 4);
  await host.ask('transport', { playing: false, tempo: TEMPO, beats: 0 });

  const from = SAMPLE_RATE * (BEND_ONSET_SECONDS + BEND_SETTLE_SECONDS);
  const to = SAMPLE_RATE * BEND_ONSET_SECONDS + steps * BEND_STEP_FRAMES;
  return foldedPower(readTake(file), from, to, 2 ** (BEND_SEMITONES / 12 / BEND_SECONDS));
}
