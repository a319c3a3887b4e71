import { type KeyboardEvent, useEffect, useRef, useState } from 'react';
import { useLatest } from '../../controls/pointer';
import { Word } from '../../controls/Word';
import type { PairIndex } from '../../sound/lfo';
import { deleteShape, type LibraryResult, renameShape, saveShape, useAttachments } from '../../state';
import { sanitizeShapeNameOnPage, SHAPE_NAME_LENGTH } from './shapes';

const TIP = 'lfo.editor.save';
const BAD_NAME = 'A to Z, 0 to 9, space and - only';
const RENAME_ERRORS: Record<string, string> = { exists: 'A shape of that name exists', name: BAD_NAME };
const FILE_GONE = 'The shape file is not there any more';

interface NameSheetProps {
  lfo: PairIndex;
  mode: 'save' | 'rename';
  shape: { drawn: boolean; name: string };
  /** Sends the shown points as the LFO's drawn shape under a name. */
  onInstall(name: string): void;
  onClose(): void;
}

export function NameSheet({ lfo, mode, shape, onInstall, onClose }: NameSheetProps) {
  const [oldName] = useState(shape.name);
  const [text, setText] = useState(oldName);
  const [replaceArmedFor, setReplaceArmedFor] = useState<string | null>(null);
  const [deleteArmed, setDeleteArmed] = useState(false);
  const [renameError, setRenameError] = useState<string>();
  const pendingRename = useRef<string | null>(null);
  const name = sanitizeShapeNameOnPage(text);
  const replaces = name === replaceArmedFor;
  const trouble = text.trim() && !name ? BAD_NAME : renameError;

  const onResult = useLatest((result: LibraryResult) => {
    if (mode === 'rename') {
      // The click that opened the sheet also loaded the shape, and that answer may still be on its way.
      if (result.name !== pendingRename.current) return;
      pendingRename.current = null;
      if (!result.ok) return setRenameError(RENAME_ERRORS[result.reason] ?? FILE_GONE);
      if (shape.drawn && shape.name === oldName) onInstall(result.name);
    }
    if (result.ok) onClose();
    else if (result.reason === 'exists') setReplaceArmedFor(result.name);
  });
  useEffect(
    () =>
      useAttachments.subscribe(({ shapeResult }, before) => {
        if (shapeResult && shapeResult !== before.shapeResult) onResult.current(shapeResult);
      }),
    [onResult],
  );

  function commit() {
    if (!name) return;
    if (mode === 'save') {
      if (!shape.drawn) onInstall('');
      return saveShape(lfo, name, replaces);
    }
    if (name === oldName) return onClose();
    pendingRename.current = name;
    setRenameError(undefined);
    renameShape(oldName, name);
  }

  function onDelete() {
    if (!deleteArmed) return setDeleteArmed(true);
    deleteShape(oldName);
    onClose();
  }

  function onKeyDown({ key }: KeyboardEvent) {
    if (key === 'Enter') commit();
    if (key === 'Escape') onClose();
  }

  return (
    <div className="name-sheet row" data-tip={TIP}>
      <label className="row">
        <span className="label">{mode === 'save' ? 'Name' : 'Rename'}</span>
        <input
          className="field"
          autoFocus
          spellCheck={false}
          maxLength={SHAPE_NAME_LENGTH}
          value={text}
          title={trouble}
          aria-invalid={trouble !== undefined}
          onFocus={({ target }) => target.select()}
          onChange={({ target }) => {
            setText(target.value);
            setRenameError(undefined);
          }}
          onKeyDown={onKeyDown}
        />
      </label>
      <Word look="solid" tip={TIP} warning={replaces} onClick={commit}>
        {replaces ? 'REPLACE' : 'OK'}
      </Word>
      {mode === 'rename' && (
        <Word look="chip" tip="lfo.editor.library" warning={deleteArmed} onClick={onDelete}>
          {deleteArmed ? 'DELETE?' : 'DELETE'}
        </Word>
      )}
      <Word look="chip" tip={TIP} onClick={onClose}>
        CANCEL
      </Word>
      <span className="name-trouble ellipsis" role="alert">
        {trouble}
      </span>
    </div>
  );
}
