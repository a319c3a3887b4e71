// The page's only way to the plug-in. In a plain browser there is no channel and every send does nothing.
import type { ParamKey, Wire } from '../params';

type Digit = 0 | 1;
type LaneSetting = 'Enabled' | 'TriggerKey' | 'Delay' | 'DelayMul' | 'RunMode' | 'FreeRate' | 'SyncDiv';

/** Commands whose value is a number; a flag is 1 or 0. */
// prettier-ignore
export type NumberCommand =
  | '__ready' | '__hold' | '__undo' | '__redo' | '__keyboard' | '__hostKeyDown' | '__hostKeyUp'
  | '__ratioLock' | '__glideMode' | '__envFeel' | `__filterLock${'A' | 'B'}` | `__lfo${1 | 2}Enabled`
  | `__seq${LaneSetting}_${Digit}` | '__seqTarget_1' | '__seqRatioMode' | '__seqRankEncoded' | '__seqAbsDegrees'
  | `__snapshotClear_${'A' | 'B'}` | '__listTunings' | '__clearTuning' | '__chooseSample'
  | '__listPresets' | '__importTavro' | '__openPresetsFolder';

/** Commands whose value is a path. */
export type PathCommand = '__readPreset' | '__deletePreset';

/** Commands whose value is a JSON document carried as text. */
// prettier-ignore
export type JsonCommand =
  | '__uiState' | '__applyPatch' | `__snapshot${'A' | 'B'}` | `__snapshotMerge_${'A' | 'B'}` | '__ratioSelection'
  | `__seq${'Steps' | 'Ties'}_${Digit}` | '__loadTuning' | '__savePreset' | '__exportTavro'
  | `__lfoShape${'Edit' | 'List' | 'Save' | 'Load' | 'Rename' | 'Delete'}`;

interface HostedWindow {
  webkit?: { messageHandlers?: { virela?: { postMessage(message: { name: string; value: unknown }): void } } };
  chrome?: { webview?: unknown };
}

const handler = () => (globalThis as HostedWindow).webkit?.messageHandlers?.virela;

export const hasPluginBridge = () => handler() !== undefined;

/** Whether the page runs in the plug-in's own view, inside a host's window. */
export const isInHostWindow = () => (globalThis as HostedWindow).chrome?.webview !== undefined;

export function postToPlugin(name: NumberCommand, value: number): void;
export function postToPlugin(name: PathCommand, value: string): void;
export function postToPlugin(name: ParamKey, value: Wire): void;
export function postToPlugin(name: string, value: unknown): void {
  handler()?.postMessage({ name, value });
}

export function postJsonToPlugin(name: JsonCommand, document: object): void {
  handler()?.postMessage({ name, value: JSON.stringify(document) });
}
