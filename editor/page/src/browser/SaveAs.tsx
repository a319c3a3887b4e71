// The two forms of Save As: a sheet in the browser, and one line in the bar.
import { type ComponentProps, type KeyboardEvent, useState } from 'react';
import { ListWord } from '../controls/ListWord';
import { Word } from '../controls/Word';
import { isFactoryFolder, saveFolders } from '../preset/library';
import { closeBarSaveAs, disarmOverwrite, saveAs, type SaveChoice, targetKey, usePresets } from '../state/presets';
import { wrap } from '../util/numbers';

const TIP = 'preset.name';
const MAX_NAME_LENGTH = 30;
const NEW_FOLDER = 'New folder';

interface FieldProps extends ComponentProps<'input'> {
  placeholder: string;
  onText(text: string): void;
}

function Field({ onText, ...rest }: FieldProps) {
  return (
    <input
      className="field"
      aria-label={rest.placeholder}
      data-tip={TIP}
      maxLength={MAX_NAME_LENGTH}
      spellCheck={false}
      autoFocus
      onFocus={({ target }) => target.select()}
      onChange={({ target }) => {
        disarmOverwrite();
        onText(target.value);
      }}
      {...rest}
    />
  );
}

function CommitWord({
  choice,
  word,
  ...rest
}: {
  choice: SaveChoice;
  word: string;
  disabled: boolean;
  onClick(): void;
}) {
  const armed = usePresets(({ armedTarget }) => armedTarget === targetKey(choice));
  return (
    <Word
      look="solid"
      tip={TIP}
      warning={armed}
      title={armed ? 'A preset of this name exists. Press again to replace it.' : undefined}
      {...rest}
    >
      {armed ? 'Overwrite' : word}
    </Word>
  );
}

/** A held Enter key must not answer the overwrite question that its own first press has raised. */
const isCommitKey = (event: KeyboardEvent) =>
  event.key === 'Enter' && !event.repeat && event.target instanceof HTMLInputElement;

interface SheetProps {
  name: string;
  onCancel(): void;
  onSaved(): void;
}

export function SaveAsSheet({ name: firstName, onCancel, onSaved }: SheetProps) {
  const list = usePresets((presets) => presets.list);
  const [name, setName] = useState(firstName);
  const [picked, setPicked] = useState('User');
  const [newFolder, setNewFolder] = useState<string | null>(null);
  const folders = saveFolders(list);

  const choice = { name: name.trim(), folder: newFolder === null ? picked : newFolder.trim() || 'User' };
  const kept = newFolder !== null && isFactoryFolder(list, newFolder);
  const blocked = kept || choice.name === '';
  const commit = () => !blocked && saveAs(choice) && onSaved();
  const pick = (index: number) => {
    disarmOverwrite();
    if (index < folders.length) setPicked(folders[index]!);
    else setNewFolder('');
  };

  return (
    <footer className="save-sheet" onKeyDown={(event) => isCommitKey(event) && commit()}>
      <span className="label">Name</span>
      <Field placeholder="Preset name" value={name} onText={setName} />
      <span className="label">Folder</span>
      {newFolder === null ? (
        <ListWord
          label="Folder"
          look="chip"
          tip={TIP}
          options={[...folders, NEW_FOLDER]}
          chosen={folders.indexOf(picked)}
          onChoose={pick}
        />
      ) : (
        <Field
          placeholder="New folder name"
          value={newFolder}
          onText={setNewFolder}
          aria-invalid={kept}
          title={kept ? 'This name is kept for factory sounds' : undefined}
        />
      )}
      <div className="row">
        <Word tip={TIP} onClick={onCancel}>
          Cancel
        </Word>
        <CommitWord choice={choice} word="Save" disabled={blocked} onClick={commit} />
      </div>
    </footer>
  );
}

export function BarSaveAs({ seed }: { seed: SaveChoice }) {
  const folders = saveFolders(usePresets((presets) => presets.list));
  const [name, setName] = useState(seed.name);
  const [folder, setFolder] = useState(seed.folder);
  const choice = { name: name.trim(), folder };
  const commit = () => choice.name !== '' && saveAs(choice);

  const onKeyDown = (event: KeyboardEvent) => {
    if (isCommitKey(event)) commit();
    if (event.key !== 'Escape') return;
    event.preventDefault();
    closeBarSaveAs();
  };
  const nextFolder = () => {
    disarmOverwrite();
    setFolder(folders[wrap(folders.indexOf(folder) + 1, folders.length)]!);
  };

  return (
    <div className="bar-save row" onKeyDown={onKeyDown}>
      <Word tip={TIP} onClick={closeBarSaveAs}>
        Cancel
      </Word>
      <Field placeholder="Preset name" value={name} onText={setName} />
      <Word look="chip" className="value" tip={TIP} title="Save into category folder" onClick={nextFolder}>
        <span className="ellipsis">{folder}</span>
      </Word>
      <CommitWord choice={choice} word="OK" disabled={choice.name === ''} onClick={commit} />
    </div>
  );
}
