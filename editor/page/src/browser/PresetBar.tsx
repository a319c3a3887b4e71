import { useState } from 'react';
import { classes } from '../controls/classes';
import { Icon } from '../controls/Icon';
import { declineFocus } from '../controls/pointer';
import { IconWord } from '../controls/Word';
import { useIdentity } from '../state/identity';
import { dismissFailure, listPresets, stepPreset, useCurrentPreset, usePresets } from '../state/presets';
import { PresetBrowser } from './PresetBrowser';
import { BarSaveAs } from './SaveAs';
import './browser.css';

/** The current preset's name between the arrows. The name opens the browser. */
export function PresetBar() {
  const [bar, setBar] = useState<HTMLElement | null>(null);
  const [open, setOpen] = useState(false);
  const { name, modified } = useIdentity();
  const current = useCurrentPreset();
  const failure = usePresets((presets) => presets.failure);
  const stepArmed = usePresets((presets) => presets.stepArmed);
  const saveAs = usePresets((presets) => presets.barSaveAs);

  const pressName = () => {
    if (failure) return dismissFailure();
    if (!open) listPresets();
    setOpen(!open);
  };
  const warning = failure
    ? `couldn't ${failure.action}. ${failure.reason}`
    : stepArmed
      ? 'unsaved, press again'
      : undefined;

  return (
    <div ref={setBar} className="preset-bar screen">
      {saveAs ? (
        <BarSaveAs seed={saveAs} />
      ) : (
        <>
          <IconWord icon="left" label="Previous preset" tip="preset.prev" acrossLoads onClick={() => stepPreset(-1)} />
          <button
            type="button"
            className={classes('preset-name', warning && 'is-warning')}
            data-tip="preset.name"
            title={failure?.reason}
            aria-haspopup="dialog"
            aria-expanded={open}
            onMouseDown={declineFocus}
            onClick={pressName}
          >
            {!warning && current && <span className="label ellipsis">{current.category}</span>}
            <span className="ellipsis" role="status">
              {warning ?? (current?.name ?? name) + (modified ? ' *' : '')}
            </span>
            {!warning && <Icon name="down" size={6} />}
          </button>
          <IconWord icon="right" label="Next preset" tip="preset.next" acrossLoads onClick={() => stepPreset(1)} />
        </>
      )}
      {open && bar && <PresetBrowser anchor={bar} onClose={() => setOpen(false)} />}
    </div>
  );
}
