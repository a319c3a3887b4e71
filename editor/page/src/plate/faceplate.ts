// What the faceplate shows, as far as the plug-in never hears of it.
import { create } from 'zustand';
import type { PairIndex } from '../sound/lfo';
import { readSetting, writeSetting } from '../util/settings';
import { QUERY } from './query';

export type ScopeMode = 'garden' | 'grid' | 'off';

interface Faceplate {
  readonly helpLatched: boolean;
  readonly altHeld: boolean;
  readonly snapZoom: boolean;
  readonly scopeMode: ScopeMode;
  /** The LFO whose shape editor stands in the Derozozuda's place. */
  readonly editedLfo: PairIndex | null;
}

const SNAP_SETTING = 'virela_scaleSnap';
const SCOPE_SETTING = 'virela_scopeMode';

export const useFaceplate = create<Faceplate>(() => ({
  helpLatched: QUERY.help !== undefined,
  altHeld: false,
  snapZoom: readSetting(SNAP_SETTING) === '1',
  scopeMode: readSetting(SCOPE_SETTING) === 'garden' ? 'garden' : 'grid',
  editedLfo: QUERY.module === 'lfoeditor' ? 0 : null,
}));

export const latchHelp = (helpLatched: boolean) => useFaceplate.setState({ helpLatched });
export const holdAlt = (altHeld: boolean) => useFaceplate.setState({ altHeld });
export const editLfoShape = (editedLfo: PairIndex | null) => useFaceplate.setState({ editedLfo });

export function toggleZoomSnap(): void {
  const snapZoom = !useFaceplate.getState().snapZoom;
  writeSetting(SNAP_SETTING, snapZoom ? '1' : '0');
  useFaceplate.setState({ snapZoom });
}

export function showScope(scopeMode: ScopeMode): void {
  if (scopeMode !== 'off') writeSetting(SCOPE_SETTING, scopeMode);
  useFaceplate.setState({ scopeMode, editedLfo: null });
}
