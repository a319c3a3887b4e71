// The preset library: listing, loading, saving, deleting, importing and exporting through the plug-in.
import { create } from 'zustand';
import { type Callbacks, hasPluginBridge, postJsonToPlugin, postToPlugin } from '../bridge';
import { INIT_STATE } from '../preset/init';
import { freeUserName, neighbourOf, type PresetEntry, readPresetList, saveTarget } from '../preset/library';
import {
  IMPORT_LOCATION,
  PRESET_EXTENSION,
  presetLocation,
  presetSavePath,
  tavroFileName,
  withForwardSlashes,
} from '../preset/paths';
import { presetToPageState, readTavroFile } from '../preset/read';
import { presetText } from '../preset/write';
import { downloadText, pickTextFile } from '../util/files';
import { isString, listOf, parseWellFormed } from '../util/json';
import {
  currentIdentity,
  currentSignature,
  type Identity,
  INIT_NAME,
  markUnsaved,
  setBaseline,
  useIdentity,
} from './identity';
import { applyPresetState, currentPageState } from './patch';

const READ_WITHIN_MS = 3000;
const STEP_ARMED_MS = 3000;

/** A name and folder for Save As. */
export interface SaveChoice {
  readonly name: string;
  readonly folder: string;
}

/** What a library command could not do, and why. */
export interface LibraryFailure {
  readonly action: 'save' | 'delete' | 'import';
  readonly reason: string;
}

export interface PresetsState {
  readonly list: readonly PresetEntry[];
  /** Why the library folders could not be set up. */
  readonly seedError: string | null;
  readonly failure: LibraryFailure | null;
  /** A step was held back because the sound is unsaved. */
  readonly stepArmed: boolean;
  /** What the bar's own Save As opened with, while it is open. */
  readonly barSaveAs: SaveChoice | null;
  /** The one target that the next Save As may replace. */
  readonly armedTarget: string | null;
}

export const usePresets = create<PresetsState>(() => ({
  list: [],
  seedError: null,
  failure: null,
  stepArmed: false,
  barSaveAs: null,
  armedTarget: null,
}));

const [get, set] = [usePresets.getState, usePresets.setState];

let reads: PresetEntry[] = [];
let readTimer: ReturnType<typeof setTimeout> | undefined;
let stepTimer: ReturnType<typeof setTimeout> | undefined;
let pendingSave: (SaveChoice & { readonly path: string; readonly signature: string }) | null = null;
let pendingDelete: string | null = null;
let lastSaved: { readonly location: string | null; readonly signature: string } | null = null;
/** A restored name that came without a location and waits for the list. */
let nameToLocate: string | null = null;

const entryAt = (list: readonly PresetEntry[], location: string | null) =>
  location === null ? undefined : list.find((entry) => entry.location === location);

const currentPreset = () => entryAt(get().list, useIdentity.getState().location);

export function useCurrentPreset(): PresetEntry | undefined {
  const location = useIdentity((identity) => identity.location);
  return usePresets(({ list }) => entryAt(list, location));
}

export const listPresets = () => postToPlugin('__listPresets', 0);
export const openPresetsFolder = () => postToPlugin('__openPresetsFolder', 0);
export const dismissFailure = () => set({ failure: null });

const UNKNOWN_ERROR = 'unknown error';
const NOT_JSON = 'refused: not JSON';

function locateByName() {
  const { list } = get();
  if (nameToLocate === null || list.length === 0) return;
  const { name, location } = useIdentity.getState();
  if (name === nameToLocate && location === null)
    useIdentity.setState({ location: list.find((entry) => entry.name === name)?.location ?? null });
  nameToLocate = null;
}

function receiveList(sent: unknown) {
  const entries = listOf(sent);
  if (!entries) console.warn('Preset list parse error:', sent);
  const before = currentPreset();
  set({ list: readPresetList(entries ?? []) });
  if (before && !currentPreset()) markUnsaved();
  locateByName();
}

/** Takes the identity that the plug-in has stored, once the sound that goes with it is in place. */
export function restoreIdentity({ name, location, modified }: Identity): void {
  useIdentity.setState({ name, location });
  nameToLocate = location === null ? name : null;
  locateByName();
  // An undo can cross a save, and the stored flag then speaks of the file as it was before.
  if (location !== null && location === lastSaved?.location) setBaseline(lastSaved.signature);
  else setBaseline(modified ? null : currentSignature());
}

/** The preset in a file's text: undefined when the file holds none, null when its text is no JSON. */
function parsePreset(text: string, warning: string) {
  try {
    return readTavroFile(parseWellFormed(text.replace(/^\uFEFF/, '')));
  } catch (error) {
    console.warn(warning, error);
    return null;
  }
}

export function loadInit(): void {
  reads = [];
  applyPresetState(INIT_STATE, INIT_NAME, null);
}

export function loadPreset(entry: PresetEntry): void {
  dismissFailure();
  reads.push(entry);
  clearTimeout(readTimer);
  readTimer = setTimeout(() => (reads = []), READ_WITHIN_MS);
  postToPlugin('__readPreset', entry.path);
}

/** Of a quick run of reads only the last is applied. */
function receiveContent(text: unknown, path: unknown) {
  const index = reads.findIndex((entry) => entry.path === path);
  const entry = reads[index];
  if (!entry) return;
  reads = reads.slice(index + 1);
  const preset = reads.length === 0 && isString(text) && parsePreset(text, 'Preset load error:');
  if (preset) applyPresetState(presetToPageState(preset), entry.name, entry.location);
}

/** The first press on an unsaved sound only warns. */
export function stepPreset(direction: 1 | -1): void {
  clearTimeout(stepTimer);
  const heldBack = currentIdentity().modified && !get().stepArmed && reads.length === 0;
  set({ stepArmed: heldBack });
  if (heldBack) {
    stepTimer = setTimeout(() => set({ stepArmed: false }), STEP_ARMED_MS);
    return;
  }
  const { list } = get();
  const from = list.find((entry) => entry.path === reads.at(-1)?.path) ?? currentPreset();
  const next = neighbourOf(list, from, direction);
  if (next) loadPreset(next);
  else loadInit();
}

function save(choice: SaveChoice, path: string, ifAbsent: boolean) {
  pendingSave = { ...choice, path, signature: currentSignature() };
  const content = presetText(choice.name, currentPageState());
  postJsonToPlugin('__savePreset', { path, content, ...(ifAbsent && { ifAbsent: 1 }) });
  listPresets();
}

/** File names ignore letter case where the product runs. */
export const targetKey = ({ name, folder }: SaveChoice) => presetSavePath(name, undefined, folder).toLowerCase();

export const disarmOverwrite = () => set({ armedTarget: null });
export const closeBarSaveAs = () => set({ barSaveAs: null, armedTarget: null });

/** Returns false when the save would replace a preset and waits for a second press. */
export function saveAs(choice: SaveChoice): boolean {
  const { path, replaces } = saveTarget(get().list, choice.name, choice.folder);
  const confirmed = get().armedTarget === targetKey(choice);
  if (replaces && !confirmed) {
    set({ armedTarget: targetKey(choice) });
    return false;
  }
  closeBarSaveAs();
  save(choice, path, !confirmed);
  return true;
}

/** A factory preset is never overwritten: its changed sound becomes a User preset. */
export function saveCurrent(): void {
  const current = currentPreset();
  if (!current) set({ barSaveAs: { name: useIdentity.getState().name, folder: 'User' }, armedTarget: null });
  else if (current.section === 'User') save({ name: current.name, folder: current.category }, current.path, false);
  else saveAs({ name: freeUserName(get().list, current.name), folder: 'User' });
}

/** Answers saves, deletes and exports alike. */
function receiveSaveResult(ok: unknown, sentPath: unknown, error: unknown) {
  const path = withForwardSlashes(isString(sentPath) ? sentPath : '');
  const isAbout = (sent: string | null) => sent !== null && `/${path}`.endsWith(`/${withForwardSlashes(sent)}`);
  const saved = pendingSave && isAbout(pendingSave.path) ? pendingSave : null;
  if (saved) pendingSave = null;
  const deleted = isAbout(pendingDelete);
  if (deleted) pendingDelete = null;

  if (saved && !ok && error === 'exists') {
    set({ failure: null, barSaveAs: { name: saved.name, folder: saved.folder }, armedTarget: targetKey(saved) });
    return;
  }
  const reason = (isString(error) && error) || UNKNOWN_ERROR;
  set({ failure: ok ? null : { action: deleted ? 'delete' : 'save', reason } });
  if (!saved || !ok) return;
  lastSaved = { location: presetLocation(path), signature: saved.signature };
  useIdentity.setState({
    name: path.slice(path.lastIndexOf('/') + 1, -PRESET_EXTENSION.length),
    location: lastSaved.location,
  });
  setBaseline(saved.signature);
}

export function deletePreset(entry: PresetEntry): void {
  pendingDelete = entry.path;
  postToPlugin('__deletePreset', entry.path);
  listPresets();
}

/** The text of the chosen file, or null and the plug-in's reason for refusing it. */
function receiveImport(text: unknown, refusal?: unknown) {
  if (!isString(text)) {
    if (isString(refusal)) set({ failure: { action: 'import', reason: refusal || UNKNOWN_ERROR } });
    return;
  }
  const preset = parsePreset(text, 'Import error:');
  if (preset === null) return set({ failure: { action: 'import', reason: NOT_JSON } });
  dismissFailure();
  if (preset) applyPresetState(presetToPageState(preset), preset.name, IMPORT_LOCATION);
}

export function importPreset(): void {
  if (hasPluginBridge()) postToPlugin('__importTavro', 0);
  else pickTextFile(`${PRESET_EXTENSION},.json`, receiveImport);
}

export function exportPreset(): void {
  const { name: shown, location } = useIdentity.getState();
  const name = shown === INIT_NAME && location === null ? 'Untitled' : shown;
  const [filename, content] = [tavroFileName(name) + PRESET_EXTENSION, presetText(name, currentPageState())];
  if (hasPluginBridge()) postJsonToPlugin('__exportTavro', { filename, content });
  else downloadText(filename, content, 'application/json');
}

export const presetCallbacks: Callbacks = {
  virelaPresetList: receiveList,
  virelaPresetContent: receiveContent,
  virelaPresetSaveResult: receiveSaveResult,
  virelaImportTavro: receiveImport,
  virelaSeedStatus: (ok, message) => set({ seedError: ok ? null : (isString(message) && message) || UNKNOWN_ERROR }),
};
