import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { endStepRun, holdAroundEdit, holdAroundStep, STEP_RUN_MS } from '../../src/bridge';
import { tuningName } from '../../src/sound/attachments';
import { attachmentCallbacks, useAttachments } from '../../src/state/attachments';

describe('undo steps of edits without a pointer gesture', () => {
  let sent: string[] = [];
  const edit = (name: string) => () => void sent.push(name);
  /** A step edits as the controls do, through the edit that a change of the sound is. */
  const notch = (control: string) => holdAroundStep(control, () => holdAroundEdit(edit(control)));
  /** The messages as a line: "[" and "]" for the holds, the edits by name. */
  const framing = () => sent.join('');

  beforeEach(() => {
    vi.useFakeTimers();
    sent = [];
    const postMessage = ({ name, value }: { name: string; value: unknown }) =>
      name === '__hold' && sent.push(value ? '[' : ']');
    Object.assign(globalThis, { webkit: { messageHandlers: { virela: { postMessage } } } });
  });
  afterEach(() => {
    endStepRun();
    vi.useRealTimers();
  });

  test('notches on two controls are two steps, however close together', () => {
    notch('fold');
    notch('resonance');
    vi.advanceTimersByTime(STEP_RUN_MS);
    expect(framing()).toBe('[fold][resonance]');
  });

  test('a run of notches on one control is one step until it pauses', () => {
    notch('fold');
    vi.advanceTimersByTime(STEP_RUN_MS / 2);
    notch('fold');
    vi.advanceTimersByTime(STEP_RUN_MS / 2);
    notch('fold');
    expect(framing()).toBe('[foldfoldfold');
    vi.advanceTimersByTime(STEP_RUN_MS);
    notch('fold');
    vi.advanceTimersByTime(STEP_RUN_MS);
    expect(framing()).toBe('[foldfoldfold][fold]');
  });

  test('any other edit ends a run, and edits inside an edit share its step', () => {
    notch('fold');
    holdAroundEdit(() => holdAroundEdit(edit('lane')));
    notch('ratio');
    endStepRun();
    expect(framing()).toBe('[fold][lane][ratio]');
  });

  test('a step that changes nothing sends no hold', () => {
    holdAroundStep('fold', () => {});
    vi.advanceTimersByTime(STEP_RUN_MS);
    expect(framing()).toBe('');
  });
});

// A shape list that is no list empties the library shown; the groove list keeps the last one.
test.each([
  ['take an array', ['RISE', 7, 'FALL'], ['RISE', 'FALL'], ['RISE', 'FALL']],
  ['take its JSON text', '["RISE","FALL"]', ['RISE', 'FALL'], ['RISE', 'FALL']],
  ['answer text that is no list', '{"RISE":1}', [], ['OLD']],
  ['answer nothing', undefined, [], ['OLD']],
])('the shape and groove lists %s', (_, list, shapeNames, grooveNames) => {
  useAttachments.setState({ shapeNames: ['OLD'], grooveNames: ['OLD'] });
  attachmentCallbacks.virelaLfoShapeList!(list);
  attachmentCallbacks.virelaSetGrooveList!(list);
  expect(useAttachments.getState()).toMatchObject({ shapeNames, grooveNames });
});

test.each([
  ['the file stem', 'Pelog', 'file:slendro.scl', 'slendro'],
  ['its own name without a file', 'Pelog', 'file:', 'Pelog'],
  ['its own name from the master', 'Pelog', 'mts', 'Pelog'],
  ['no tuning it is not', '', 'file:', 'Untitled tuning'],
  ['no tuning it is not, without a source', '', undefined, 'Untitled tuning'],
])('a tuning in force shows %s', (_, name, source, shown) => {
  expect(tuningName({ name, period: 2, intervals: [1, 1.25, 1.5] }, source)).toBe(shown);
});
