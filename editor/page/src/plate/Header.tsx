import { PresetBar } from '../browser/PresetBar';
import { Segments } from '../controls/Segments';
import { IconWord, Word } from '../controls/Word';
import { redo, setPlateSide, toggleTheme, undo, useView } from '../state';
import { latchHelp, useFaceplate } from './faceplate';

const SIDES = ['front', 'back'] as const;

export function Header() {
  const { canUndo, canRedo, plateSide, theme } = useView();
  const helpLatched = useFaceplate((faceplate) => faceplate.helpLatched);
  const dark = theme === 'nightshade';
  return (
    <header className="plate-header">
      <h1 className="lockup">
        <b>virela</b>
        <span>by Tavros</span>
        <span>1.1</span>
      </h1>
      <div className="header-tools row">
        <IconWord icon="undo" size={9} label="Undo" tip="history.undo" acrossLoads disabled={!canUndo} onClick={undo} />
        <IconWord icon="redo" size={9} label="Redo" tip="history.redo" acrossLoads disabled={!canRedo} onClick={redo} />
        <Segments
          label="Plate side"
          tip="plate.side"
          options={SIDES}
          chosen={SIDES.indexOf(plateSide)}
          onChoose={(index) => setPlateSide(SIDES[index]!)}
        />
        <Word
          className="word-icon help-word"
          aria-label="Help"
          tip="help"
          on={helpLatched}
          onClick={() => latchHelp(!helpLatched)}
        >
          ?
        </Word>
      </div>
      <div className="header-presets">
        <PresetBar />
      </div>
      <IconWord
        icon={dark ? 'moon' : 'sun'}
        size={10}
        label={dark ? 'Switch to the light theme' : 'Switch to the dark theme'}
        tip="theme"
        onClick={toggleTheme}
      />
    </header>
  );
}
