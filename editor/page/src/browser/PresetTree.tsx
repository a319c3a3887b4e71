import { Fragment, useEffect, useState } from 'react';
import { classes } from '../controls/classes';
import { declineFocus, useLatest } from '../controls/pointer';
import { categoriesOf, LIBRARY_SECTIONS, type PresetEntry } from '../preset/library';
import { deletePreset, loadPreset, useCurrentPreset, usePresets } from '../state/presets';
import { objectOf, parseJson } from '../util/json';
import { clamp } from '../util/numbers';
import { readSetting, writeSetting } from '../util/settings';
import { DeleteWord } from './DeleteWord';

const COLLAPSED_SETTING = 'virela.presetBrowser.collapsed';

/** Everything starts collapsed and stays as the user leaves it. */
function useFolders() {
  const [collapsed, setCollapsed] = useState(() => objectOf(parseJson(readSetting(COLLAPSED_SETTING))));
  const isOpen = (key: string) => collapsed[key] === false;
  const toggle = (key: string) => {
    const next = { ...collapsed, [key]: isOpen(key) };
    setCollapsed(next);
    writeSetting(COLLAPSED_SETTING, JSON.stringify(next));
  };
  return { isOpen, toggle };
}

const folderKey = ({ section, category }: PresetEntry) => `${section}/${category}`;
const reveal = (element: HTMLElement | null) => element?.scrollIntoView({ block: 'nearest' });

interface FolderProps {
  name: string;
  count: number;
  open: boolean;
  className: string;
  onToggle(): void;
}

function Folder({ name, count, open, className, onToggle }: FolderProps) {
  return (
    <button
      type="button"
      className={classes('tree-row', className)}
      data-tip="preset.name"
      aria-label={name}
      aria-expanded={open}
      onMouseDown={declineFocus}
      onClick={onToggle}
    >
      <span className="tree-chevron">{open ? '▾' : '▸'}</span>
      <span className="ellipsis">{name}</span>
      <span className="tree-count">{count}</span>
    </button>
  );
}

export function PresetTree({ takesKeys, onLoad }: { takesKeys: boolean; onLoad(): void }) {
  const list = usePresets((presets) => presets.list);
  const current = useCurrentPreset();
  const { isOpen, toggle } = useFolders();
  const visible = list.filter((entry) => isOpen(entry.section) && isOpen(folderKey(entry)));

  // The keyboard's place counts only among the items it was set in.
  const items = visible.map((entry) => entry.path).join('\n');
  const [focus, setFocus] = useState({ items, index: -1 });
  const focusIndex = focus.items === items ? focus.index : -1;
  const focused = visible[focusIndex];

  const load = (entry: PresetEntry) => {
    loadPreset(entry);
    onLoad();
  };
  const onKey = useLatest((event: KeyboardEvent) => {
    const step = event.key === 'ArrowDown' ? 1 : event.key === 'ArrowUp' ? -1 : 0;
    if (step) setFocus({ items, index: clamp(focusIndex + step, 0, visible.length - 1) });
    else if (event.key === 'Enter' && focused) load(focused);
    else return;
    event.preventDefault();
  });
  useEffect(() => {
    if (!takesKeys) return;
    const listener = (event: KeyboardEvent) => onKey.current(event);
    document.addEventListener('keydown', listener);
    return () => document.removeEventListener('keydown', listener);
  }, [takesKeys, onKey]);

  const item = (entry: PresetEntry) => (
    <div
      key={entry.path}
      ref={entry.path === (focused ?? current)?.path ? reveal : undefined}
      className={classes('tree-item', entry === focused && 'is-focused')}
    >
      <button
        type="button"
        className="tree-row"
        data-tip="preset.name"
        aria-current={entry === current}
        onMouseDown={declineFocus}
        onClick={() => load(entry)}
      >
        <span className="ellipsis">{entry.name}</span>
      </button>
      {entry.section === 'User' && (
        <DeleteWord title="Delete preset" onDelete={() => deletePreset(entry)}>
          ×
        </DeleteWord>
      )}
    </div>
  );

  return (
    <div className="preset-tree">
      {LIBRARY_SECTIONS.map((section) => {
        const entries = list.filter((entry) => entry.section === section);
        return (
          <div key={section} role="group" aria-label={section}>
            <Folder
              className="tree-section"
              name={section.toUpperCase()}
              count={entries.length}
              open={isOpen(section)}
              onToggle={() => toggle(section)}
            />
            {isOpen(section) && entries.length === 0 && <p className="tree-empty">No presets</p>}
            {isOpen(section) &&
              categoriesOf(list, section).map((category) => {
                const key = `${section}/${category}`;
                const presets = entries.filter((entry) => entry.category === category);
                return (
                  <Fragment key={category}>
                    <Folder
                      className="tree-category"
                      name={category}
                      count={presets.length}
                      open={isOpen(key)}
                      onToggle={() => toggle(key)}
                    />
                    {isOpen(key) && presets.map(item)}
                  </Fragment>
                );
              })}
          </div>
        );
      })}
    </div>
  );
}
