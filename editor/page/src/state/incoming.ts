// Parameter values that the plug-in reports: after a load, from host automation, and the fader as a lane moves it.
import { heldWire, isSentSinceReport, recordWire } from '../bridge';
import {
  asPosition,
  asWire,
  CONTROL_KEYS,
  isControlKey,
  isParamKey,
  paramForKey,
  type Position,
  wireToControl,
} from '../params';
import { LFO_FIELD_BY_KEY, LFO_FIELDS, lfoKey, pairOf, wireToLfoField, withItem } from '../sound/lfo';
import { soundAt } from '../sound/morph';
import type { Sound } from '../sound/sound';
import { isNumber, isString, recordOf } from '../util/json';
import { sinceFaderMove } from './edits';
import { getSound, useSound } from './sound';
import { withoutEcho } from './uiStateSync';

/** The engine's reports trail a drag of the fader and would pull it back. */
const FADER_ECHO_MS = 150;

/** The latest reported fader position, until the next frame shows it. */
let unshownFader: Position | undefined;

/** The fader parameter as the plug-in has reported it since its last view state, whose own note of it may be older. */
let reportedFader: Position | undefined;

/** For a view state, which shows the fader at once. Frames can pass between the parameters and the state after them. */
export function takeReportedFader(): Position | undefined {
  const position = reportedFader;
  reportedFader = unshownFader = undefined;
  return position;
}

/**
 * The sound's values and LFOs as the plug-in holds them. A frame may pass between the values that the plug-in sends and
 * the sides after them, and blend the values by the sides that they replace.
 */
export function withHeldValues<T extends Sound>(sound: T): T {
  const held = (key: string) => (isParamKey(key) ? heldWire(key) : undefined);
  const values = recordOf(CONTROL_KEYS, (key) => {
    const wire = held(key);
    return wire === undefined ? sound.values[key] : wireToControl(key, wire);
  });
  const lfos = pairOf((lfo) => ({
    ...sound.lfos[lfo],
    ...recordOf(LFO_FIELDS, (field) => {
      const wire = held(lfoKey(lfo, field));
      return wire === undefined ? sound.lfos[lfo][field] : wireToLfoField(field, wire);
    }),
  }));
  return { ...sound, values, lfos };
}

/** Blends even where the fader has not moved: the report after a load mends what late parameter changes overwrote. */
function showFader() {
  if (unshownFader === undefined) return;
  const shown = asPosition(getSound().values.crossfader);
  const position = Math.abs(unshownFader - shown) < 1e-6 ? shown : unshownFader;
  unshownFader = undefined;
  withoutEcho(() => useSound.setState(soundAt(getSound(), position)));
}

/** A fader move recomputes the whole blend, so several within one frame count as the last. */
function moveFaderNextFrame(position: Position) {
  if (unshownFader === undefined) requestAnimationFrame(showFader);
  unshownFader = position;
}

export function receiveParam(name: unknown, value: unknown): void {
  const key = isString(name) ? paramForKey(name)?.wire : undefined;
  // An edit made after an Undo, a Redo or a new sound lands after it, so what the plug-in says of it until then is old.
  if (!key || !isNumber(value) || isSentSinceReport(key)) return;
  const wire = asWire(value);
  recordWire(key, wire);

  const { values, lfos } = getSound();
  const { lfo, field } = LFO_FIELD_BY_KEY.get(key) ?? {};
  if (key === 'crossfader') {
    reportedFader = asPosition(value);
    useSound.setState({ restingFader: reportedFader });
    moveFaderNextFrame(reportedFader);
  } else if (lfo !== undefined && field) {
    const plain = wireToLfoField(field, wire);
    if (plain !== lfos[lfo][field]) useSound.setState({ lfos: withItem(lfos, lfo, { ...lfos[lfo], [field]: plain }) });
  } else if (isControlKey(key)) {
    const control = wireToControl(key, wire);
    if (control !== values[key]) useSound.setState({ values: { ...values, [key]: control } });
  }
}

export function receiveEngineParam(name: unknown, value: unknown): void {
  if (name !== 'crossfader') receiveParam(name, value);
  else if (isNumber(value) && sinceFaderMove() > FADER_ECHO_MS) moveFaderNextFrame(asPosition(value));
}
