// The tuning in force and the choice of tuning file.
import { create } from 'zustand';
import { postJsonToPlugin, postToPlugin } from '../bridge';
import { readTuning, type TuningData, tuningName } from '../sound/attachments';
import { EQUAL_TEMPERAMENT, type Scale, scaleOf } from '../sound/scale';
import { arrayOf, isNumber, isString, listOf, numberOr, objectOf, sameJson } from '../util/json';
import { wrap } from '../util/numbers';

const FILE_SOURCE = 'file:';

export interface GardenDegrees {
  readonly degrees: readonly { readonly ratio: number; readonly cents: number }[];
  readonly period: number;
}

export interface TuningState {
  /** Whether the plug-in has told its tuning at all. */
  readonly received: boolean;
  /** Null is 12-tone equal temperament. */
  readonly data: TuningData | null;
  readonly scale: Scale;
  /** Null while 12-tone equal temperament is in force. */
  readonly name: string | null;
  readonly scaleSize: number;
  readonly source: 'mts' | 'file' | null;
  readonly mtsConnected: boolean;
  /** The stems of the files in the Tunings folder, and the chosen one. */
  readonly files: readonly string[];
  readonly localFile: string | null;
  /** The picked degrees as the engine plays them. */
  readonly garden: GardenDegrees | null;
}

export const useTuning = create<TuningState>(() => ({
  received: false,
  data: null,
  scale: EQUAL_TEMPERAMENT,
  name: null,
  scaleSize: EQUAL_TEMPERAMENT.entries.length,
  source: null,
  mtsConnected: false,
  files: [],
  localFile: null,
  garden: null,
}));

let fileBeforeLoad: string | null = null;

/** Chooses a file of the Tunings folder, or equal temperament. A connected master leaves no choice. */
export function selectTuning(file: string | null): void {
  const { mtsConnected, localFile } = useTuning.getState();
  if (mtsConnected) return;
  fileBeforeLoad = localFile;
  useTuning.setState({ localFile: file });
  if (file === null) postToPlugin('__clearTuning', 0);
  else postJsonToPlugin('__loadTuning', { name: file });
}

export function stepTuning(direction: number): void {
  const { files, localFile } = useTuning.getState();
  const choices = [null, ...files];
  selectTuning(choices[wrap(Math.max(0, choices.indexOf(localFile)) + direction, choices.length)] ?? null);
}

export function receiveTuningLoadResult(ok: unknown, name: unknown): void {
  if (!ok && useTuning.getState().localFile === name) useTuning.setState({ localFile: fileBeforeLoad });
}

export function receiveTuningFiles(list: unknown): void {
  const files = listOf(list)?.filter(isString);
  if (files) useTuning.setState({ files });
}

/** Returns whether the degrees have changed. */
export function receiveTuningData(sent: unknown): boolean {
  const before = useTuning.getState();
  const data = readTuning(sent);
  const { source, scaleSize } = objectOf(sent);
  const scale = sameJson(data, before.data) ? before.scale : scaleOf(data);
  useTuning.setState({
    received: true,
    data,
    scale,
    name: data && tuningName(data, source),
    scaleSize: numberOr(scaleSize, 0) || (data?.intervals ?? scale.entries).length,
    source: source === 'mts' ? 'mts' : isString(source) && source.startsWith(FILE_SOURCE) ? 'file' : null,
  });
  return scale !== before.scale;
}

export function receiveGardenDegrees(sent: unknown): void {
  const degrees = arrayOf(objectOf(sent).degrees)
    .map(objectOf)
    .flatMap(({ ratio, cents }) => (isNumber(ratio) && isNumber(cents) ? [{ ratio, cents }] : []));
  const garden = degrees.length > 0 ? { degrees, period: numberOr(objectOf(sent).period, 2) } : null;
  if (!sameJson(garden, useTuning.getState().garden)) useTuning.setState({ garden });
}
