// How the plate is shown, and what the page has to say to the user.
import { create } from 'zustand';
import { CABLE_VIEWS, type CableView, type PlateSide, readTheme, type ThemeName } from '../sound/uiState';
import { readSetting, writeSetting } from '../util/settings';

const THEME_SETTING = 'virela_theme';

export interface ViewState {
  readonly theme: ThemeName;
  readonly plateSide: PlateSide;
  readonly cableView: CableView;
  readonly notice: string | null;
  readonly canUndo: boolean;
  readonly canRedo: boolean;
}

export const useView = create<ViewState>(() => ({
  theme: readTheme(readSetting(THEME_SETTING)) ?? 'nightshade',
  plateSide: 'front',
  cableView: 'all',
  notice: null,
  canUndo: false,
  canRedo: false,
}));

export function setTheme(theme: ThemeName): void {
  useView.setState({ theme });
  writeSetting(THEME_SETTING, theme);
}

export const toggleTheme = () => setTheme(useView.getState().theme === 'nightshade' ? 'kinari' : 'nightshade');
export const setPlateSide = (plateSide: PlateSide) => useView.setState({ plateSide });
export const turnPlate = () => setPlateSide(useView.getState().plateSide === 'front' ? 'back' : 'front');
export const setCableView = (cableView: CableView) => useView.setState({ cableView });

export const nextCableView = () =>
  setCableView(CABLE_VIEWS[(CABLE_VIEWS.indexOf(useView.getState().cableView) + 1) % CABLE_VIEWS.length]!);

export const setNotice = (notice: string | null) => useView.setState({ notice });
