// The user's edits of values, LFOs and switches: each changes the page's sound and its morph sides, and tells the
// plug-in.
import { holdAroundEdit, noteSettingSent, postToPlugin, sendParamToPlugin } from '../bridge';
import {
  asPosition,
  type ControlKey,
  controlToWire,
  DEFAULT_VALUES,
  isFilterLock,
  plainToControl,
  type Position,
  positionToControl,
  type Writes,
} from '../params';
import type { LfoShape } from '../sound/attachments';
import { type Lfo, LFO_FIELDS, lfoFieldToWire, lfoKey, type PairIndex, readLfoFields, withItem } from '../sound/lfo';
import { morphWrite, morphWriteLfo, soundAt } from '../sound/morph';
import { bothHeld, type FilterKnob, type GlideMode, SIDE_LETTERS } from '../sound/sound';
import { entriesOf } from '../util/json';
import { sendShapeEdit } from './attachments';
import { sendSetting } from './patch';
import { getSound, type SoundState, useSound } from './sound';

let lastFaderMove = -Infinity;

/**
 * Takes an edit and shows what the engine plays after it. Near an end of the fader an edit goes into the near side
 * only, and the blend at the fader then lies a little short of the edited value.
 */
export function showPlayed(edit: Partial<SoundState>): void {
  const sound = { ...getSound(), ...edit };
  useSound.setState(bothHeld(sound.sides) ? soundAt(sound, asPosition(sound.values.crossfader)) : sound);
}

/** How long ago the user last moved the fader, in milliseconds. */
export const sinceFaderMove = () => performance.now() - lastFaderMove;

export function setFader(position: Position): void {
  lastFaderMove = performance.now();
  holdAroundEdit(() => {
    useSound.setState({ ...soundAt(getSound(), position), restingFader: position });
    sendParamToPlugin('crossfader', controlToWire('crossfader', position));
  });
}

/** Writes the user's values. Outside a pointer gesture the changes are an undo step of their own. */
export function writeValues({ crossfader, ...writes }: Writes): void {
  const changes = () => entriesOf(writes).filter(([key, value]) => value !== getSound().values[key]);
  if (crossfader === undefined && changes().length === 0) return;
  holdAroundEdit(() => {
    if (crossfader !== undefined) setFader(asPosition(crossfader));
    const { values, sides } = getSound();
    const changed = changes();
    if (changed.length === 0) return;
    const written: Writes = Object.fromEntries(changed);
    showPlayed({ values: { ...values, ...written }, sides: morphWrite(sides, written, values.crossfader) });
    for (const [key, value] of changed) {
      if (isFilterLock(key)) {
        noteSettingSent(`__${key}`, value);
        postToPlugin(`__${key}`, Number(value > 0.5));
      } else sendParamToPlugin(key, controlToWire(key, value), controlToWire(key, values[key]));
    }
  });
}

/** Sets a knob, or picks the nearest entry of a list. */
export const setPosition = (key: ControlKey, position: Position) =>
  writeValues({ [key]: positionToControl(key, position) });

/** Sets a value in its own unit: Hz, seconds, the number of a choice, 1 or 0 for a switch. */
export const setPlain = (key: ControlKey, plain: number) => writeValues({ [key]: plainToControl(key, plain) });

export const resetValue = (key: ControlKey) => writeValues({ [key]: DEFAULT_VALUES[key] });

/** Sets several plain values as one undo step. */
export const setPlains = (plains: Partial<Record<ControlKey, number>>) =>
  writeValues(Object.fromEntries(entriesOf(plains).map(([key, plain]) => [key, plainToControl(key, plain)])));

export function setLfo(index: PairIndex, changes: Partial<Lfo>): void {
  const { lfos, sides, values } = getSound();
  const before = lfos[index];
  const changed = LFO_FIELDS.filter((field) => changes[field] !== before[field]);
  const fields = readLfoFields(changes, changed);
  const enabled = changes.enabled ?? before.enabled;
  if (entriesOf(fields).length === 0 && enabled === before.enabled) return;
  holdAroundEdit(() => {
    showPlayed({
      lfos: withItem(lfos, index, { ...before, ...fields, enabled }),
      sides: morphWriteLfo(sides, index, before, fields, values.crossfader),
    });
    for (const [field, value] of entriesOf(fields))
      sendParamToPlugin(lfoKey(index, field), lfoFieldToWire(field, value), lfoFieldToWire(field, before[field]));
    if (enabled !== before.enabled) sendSetting(index === 0 ? '__lfo1Enabled' : '__lfo2Enabled', Number(enabled));
  });
}

/** Steps an LFO to a built-in pattern. A drawn shape is left first; it stays stored and can be drawn again. */
export function setLfoPattern(index: PairIndex, pattern: number, shape: LfoShape | null): void {
  holdAroundEdit(() => {
    if (shape?.drawn) sendShapeEdit(index, { ...shape, drawn: false }, 'end');
    setLfo(index, { pattern });
  });
}

export function setGlideMode(glideMode: GlideMode): void {
  holdAroundEdit(() => {
    useSound.setState({ glideMode });
    noteSettingSent('__glideMode', glideMode);
    postToPlugin('__glideMode', Number(glideMode === 'smooth'));
  });
}

/** Which of drive and saturation a filter's knob shows travels with the sound, so Undo takes it back too. */
export const setFilterKnob = (filter: PairIndex, knob: FilterKnob) =>
  holdAroundEdit(() => {
    useSound.setState({ filterKnobs: withItem(getSound().filterKnobs, filter, knob) });
    noteSettingSent(`filterKnob${SIDE_LETTERS[filter]}`, knob);
  });
