import { useEffect, useRef, useState } from 'react';
import { useLatest, usePressOutside } from '../controls/pointer';
import { Popover } from '../controls/Popover';
import { Word } from '../controls/Word';
import { useIdentity } from '../state/identity';
import {
  deletePreset,
  disarmOverwrite,
  exportPreset,
  importPreset,
  loadInit,
  openPresetsFolder,
  saveCurrent,
  useCurrentPreset,
  usePresets,
} from '../state/presets';
import { DeleteWord } from './DeleteWord';
import { PresetTree } from './PresetTree';
import { SaveAsSheet } from './SaveAs';

const TIP = 'preset.name';

export function PresetBrowser({ anchor, onClose }: { anchor: Element; onClose(): void }) {
  const sheet = useRef<HTMLDivElement>(null);
  const [savingAs, setSavingAs] = useState(false);
  const { name, modified } = useIdentity();
  const current = useCurrentPreset();
  const seedError = usePresets((presets) => presets.seedError);
  const isOwn = current?.section === 'User';

  const closeSheet = () => {
    disarmOverwrite();
    setSavingAs(false);
  };
  const thenClose = (action: () => void) => () => {
    action();
    onClose();
  };

  // The folder menu floats outside the browser and closes itself.
  const folderMenu = () => document.querySelector('.menu');
  usePressOutside(true, () => [sheet.current, anchor, folderMenu()], onClose);
  const onEscape = useLatest(savingAs ? closeSheet : onClose);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || folderMenu()) return;
      event.preventDefault();
      onEscape.current();
    };
    document.addEventListener('keydown', onKeyDown, true);
    return () => document.removeEventListener('keydown', onKeyDown, true);
  }, [onEscape]);

  return (
    <Popover anchor={anchor}>
      <div ref={sheet} className="preset-browser" role="dialog" aria-label="Presets">
        {seedError && (
          <div className="seed-error" role="alert">
            <p>couldn't set up the preset folders. some sounds may be missing.</p>
            <p>{seedError}</p>
          </div>
        )}
        <PresetTree takesKeys={!savingAs} onLoad={onClose} />
        {savingAs ? (
          <SaveAsSheet name={current?.name ?? name} onCancel={closeSheet} onSaved={onClose} />
        ) : (
          <footer>
            <div className="browser-tools">
              <Word look="chip" tip={TIP} disabled={!current || !(modified || isOwn)} onClick={thenClose(saveCurrent)}>
                Save
              </Word>
              <Word look="chip" tip={TIP} onClick={() => setSavingAs(true)}>
                Save As
              </Word>
              <Word look="chip" tip={TIP} acrossLoads onClick={thenClose(loadInit)}>
                Init
              </Word>
              <DeleteWord look="chip" disabled={!isOwn} onDelete={thenClose(() => current && deletePreset(current))}>
                Delete
              </DeleteWord>
            </div>
            <div className="browser-tools">
              <Word tip={TIP} acrossLoads onClick={thenClose(importPreset)}>
                Import
              </Word>
              <Word tip={TIP} onClick={thenClose(exportPreset)}>
                Export
              </Word>
              <Word tip={TIP} onClick={openPresetsFolder}>
                Open Folder
              </Word>
            </div>
          </footer>
        )}
      </div>
    </Popover>
  );
}
