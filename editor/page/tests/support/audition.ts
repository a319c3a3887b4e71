// Plays a preset through the page's reader and the real plug-in, with a phrase that suits its folder.
import { allocateModCables } from '../../src/sound/folding';
import { presetToPageState, readTavroFile } from '../../src/preset/read';
import { buildPatchBody } from '../../src/sound/patchDocument';
import { CABLE_VIEWS } from '../../src/sound/uiState';
import { range } from '../../src/util/numbers';
import { type PluginHost, SAMPLE_RATE } from './pluginHost';

/** Start and length count sixteenth notes. */
type Note = [key: number, start: number, length: number];

const TEMPO = 120;
const SIXTEENTH_FRAMES = (SAMPLE_RATE * 15) / TEMPO;
const VELOCITY = 0.8;
const LOUDNESS_SIXTEENTHS = 4;
const LONGEST_TAIL_SECONDS = 15;
const FADED_DB = -50;

const chord = (keys: number[], start: number, length: number) => keys.map((key): Note => [key, start, length]);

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

export const decibels = (level: number) => 20 * Math.log10(level);

export async function loadPreset(host: PluginHost, text: string): Promise<void> {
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
  await host.ask('render', { frames: SIXTEENTH_FRAMES });
  if (!/^virelaApplyPatchDone\(1, ?(true|1)/.test(answer)) throw new Error(`The plug-in refuses the preset: ${answer}`);
}

/** `loudness` is that of the loudest half second, in dB. A level that is not finite makes it NaN. */
export async function playPhrase(host: PluginHost, notes: Note[], file?: string) {
  const render = (frames: number) => host.ask('render', { frames, file });
  const end = Math.max(...notes.map(([, start, length]) => start + length));
  void host.ask('transport', { playing: true, tempo: TEMPO, beats: 0 });
  const steps = await Promise.all(
    range(end + 1).map((step) => {
      for (const [key, start, length] of notes) if (step === start + length) void host.ask('noteOff', { key });
      for (const [key, start] of notes) if (step === start) void host.ask('noteOn', { key, velocity: VELOCITY });
      return render(SIXTEENTH_FRAMES);
    }),
  );

  const powers = steps.map(({ rms }) => (rms ?? NaN) ** 2 / LOUDNESS_SIXTEENTHS);
  const windows = powers.map((_, at) => powers.slice(at, at + LOUDNESS_SIXTEENTHS).reduce((sum, power) => sum + power));
  const loudness = decibels(Math.sqrt(Math.max(...windows)));
  let peak = Math.max(...steps.map((step) => step.peak));
  let tailSeconds = 0;
  let faded = false;
  while (!faded && tailSeconds < LONGEST_TAIL_SECONDS) {
    const tail = await render(SAMPLE_RATE / 2);
    peak = Math.max(peak, tail.peak);
    faded = decibels(tail.rms ?? NaN) < loudness + FADED_DB;
    tailSeconds += 0.5;
  }
  await host.ask('transport', { playing: false, tempo: TEMPO, beats: 0 });
  return { loudness, peak, faded, tailSeconds };
}
