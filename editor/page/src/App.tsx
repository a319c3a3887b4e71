import { useEffect, useLayoutEffect } from 'react';
import './theme/base.css';
import { Background } from './background/Background';
import { BackPlate } from './backplate/BackPlate';
import { HelpTips } from './help/HelpTips';
import { useFaceplate } from './plate/faceplate';
import { FrontPlate, SINGLE_VIEWS } from './plate/FrontPlate';
import { Header } from './plate/Header';
import { Notice, WaitingScreen } from './plate/messages';
import { QUERY } from './plate/query';
import { useShortcuts } from './plate/shortcuts';
import { ZoomedPlate } from './plate/ZoomedPlate';
import { setPlain, setPlateSide, useHeld, useView } from './state';
import { applyTheme, THEMES } from './theme/themes';

function Help() {
  const shown = useFaceplate(({ helpLatched, altHeld }) => helpLatched || altHeld);
  return shown && <HelpTips firstKey={QUERY.help} />;
}

function WholeInstrument({ held }: { held: boolean }) {
  const side = useView((view) => view.plateSide);
  return (
    <ZoomedPlate data-held={held || undefined} data-side={side}>
      <Header />
      <div className="plate-face" inert={held || side !== 'front'} data-face="front">
        <FrontPlate />
      </div>
      <div className="plate-face" inert={held || side !== 'back'} data-face="back">
        <BackPlate />
      </div>
      <Notice />
      <WaitingScreen />
      <Help />
    </ZoomedPlate>
  );
}

function SingleModule({ name, held }: { name: string; held: boolean }) {
  const view = SINGLE_VIEWS.get(name);
  return (
    view && (
      <ZoomedPlate moduleWidth={view.width} data-held={held || undefined}>
        <div className="column" inert={held}>
          {view.parts.map((Part, index) => (
            <Part key={index} />
          ))}
        </div>
        <WaitingScreen />
        <Help />
      </ZoomedPlate>
    )
  );
}

export function App() {
  const theme = THEMES[useView((view) => view.theme)];
  const held = useHeld();
  useShortcuts();
  useLayoutEffect(() => applyTheme(theme), [theme]);

  // The address has its say once the plug-in's stored state is in, which would otherwise overrule it.
  useEffect(() => {
    if (held) return;
    if (QUERY.startsOnBack) setPlateSide('back');
    if (QUERY.osc > 0) setPlain('oscType', QUERY.osc);
  }, [held]);

  if (QUERY.module !== undefined) return <SingleModule name={QUERY.module} held={held} />;
  return (
    <>
      <Background theme={theme} />
      <WholeInstrument held={held} />
    </>
  );
}
