// Plays a preset through the page's reader and the real plug-in, with a phrase that suits its folder.
import { readFileSync, writeFileSync } from 'node:fs';
import { allocateModCables } from '../../src/sound/folding';
import { presetToPageState, readTavroFile } from '../../src/preset/read';
import { buildPatchBody } from '../../src/sound/patchDocument';
import { CABLE_VIEWS } from '../../src/sound/uiState';
import { range } from '../../src/util/numbers';
import { channelsOf, integratedLoudness, truePeak } from './loudness';
import { type PluginHost, SAMPLE_RATE } from './pluginHost';

/** Start and length count sixteenth notes; the velocity is an ordinary touch unless it is given. */
type Note = [key: number, start: number, length: number, velocity?: number];

const TEMPO = 120;
const SIXTEENTH_FRAMES = (SAMPLE_RATE * 15) / TEMPO;
const VELOCITY = 0.8;
const HARDEST = 1;
const LOUDEST_SIXTEENTHS = 4;
const LONGEST_TAIL_SECONDS = 15;
const FADED_DB = -50;

const chord = (keys: number[], start: number, length: number, velocity?: number) =>
  keys.map((key): Note => [key, start, length, velocity]);

// prettier-ignore
export const PHRASES: Record<string, Note[]> = {
  'Lab 1 Orbital Bells': [[72, 0, 8], [67, 8, 2], [76, 10, 2], [84, 12, 4]],
  'Lab 2 Singing Filters': [[57, 0, 10], [60, 10, 3], [64, 13, 5]],
  'Lab 3 Key Console': [[60, 0, 7], [72, 8, 1], ...chord([48, 64, 67], 10, 6)],
  'Lab 4 Low Orbit Bass': [[36, 0, 7], [36, 8, 1], [48, 10, 1], [31, 12, 4]],
  'Lab 5 Arp Sequence Bay': [[48, 0, 24], [55, 16, 8]],
  'Lab 6 Greenhouse Pads': chord([48, 55, 64, 71], 0, 28),
  '': [[60, 0, 8]],
};

/** A triad held for two seconds in each folder's range, struck as hard as a player can. */
export const TRIADS: Record<string, Note[]> = {
  'Lab 1 Orbital Bells': chord([72, 76, 79], 0, 16, HARDEST),
  'Lab 2 Singing Filters': chord([57, 60, 64], 0, 16, HARDEST),
  'Lab 3 Key Console': chord([60, 64, 67], 0, 16, HARDEST),
  'Lab 4 Low Orbit Bass': chord([36, 40, 43], 0, 16, HARDEST),
  'Lab 5 Arp Sequence Bay': chord([48, 51, 55], 0, 16, HARDEST),
  'Lab 6 Greenhouse Pads': chord([55, 59, 62], 0, 16, HARDEST),
  '': chord([60, 64, 67], 0, 16, HARDEST),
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
 * NaN.
 */
export async function playPhrase(host: PluginHost, notes: Note[], file: string, longestTail = LONGEST_TAIL_SECONDS) {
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

  const bytes = readFileSync(file);
  const channels = channelsOf(new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)));
  const finite = channels.every((channel) => channel.every(Number.isFinite));
  return {
    loudness: finite ? integratedLoudness(channels) : NaN,
    peak: finite ? truePeak(channels) : NaN,
    faded,
    tailSeconds,
  };
}
