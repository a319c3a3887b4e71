// How the plate is shown, and what the page has to say to the user.
import { create } from 'zustand';
import { noteSettingSent } from '../bridge';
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

/**
 * Changes the view as the user asks. The view travels in the state that the plug-in keeps, and a state that answers a
 * request sent before the change still shows the view as it was.
 */
function changeView(change: Partial<Pick<ViewState, 'theme' | 'plateSide' | 'cableView'>>) {
  for (const [member, value] of Object.entries(change)) noteSettingSent(member, value);
  if (change.theme) setTheme(change.theme);
  else useView.setState(change);
}

export const toggleTheme = () =>
  changeView({ theme: useView.getState().theme === 'nightshade' ? 'kinari' : 'nightshade' });
export const setPlateSide = (plateSide: PlateSide) => changeView({ plateSide });
export const turnPlate = () => setPlateSide(useView.getState().plateSide === 'front' ? 'back' : 'front');
export const setCableView = (cableView: CableView) => changeView({ cableView });

export const nextCableView = () =>
  setCableView(CABLE_VIEWS[(CABLE_VIEWS.indexOf(useView.getState().cableView) + 1) % CABLE_VIEWS.length]!);

export const setNotice = (notice: string | null) => useView.setState({ notice });
