// The two morph sides between the page and the plug-in.
import {
  hasPluginBridge,
  holdApart,
  holdAroundEdit,
  isEditHeld,
  noteSettingSent,
  postJsonToPlugin,
  postToPlugin,
} from '../bridge';
import { asPosition, type ControlKey, controlToWire, isControlKey, isFilterLock, plainToControl } from '../params';
import { INIT_STATE } from '../preset/init';
import { LFO_FIELD_BY_KEY, lfoFields, limitLfoField, pairOf } from '../sound/lfo';
import { farSide, nearSide, sideDiffers, sideOfSound, soundAt, switchesAtMidpoint } from '../sound/morph';
import { ZERO_LEVELS } from '../sound/sections';
import { encodeSnapshot, locksOfCopy, mergeSnapshotCopy } from '../sound/snapshot';
import {
  bothHeld,
  LFO_MEMBERS,
  type Side,
  SIDE_LETTERS,
  type SideLetter,
  type Sides,
  type Sound,
} from '../sound/sound';
import { isNumber, isObject, isString, nearlySame, numberOr, oneOf, parseJson } from '../util/json';
import { isPatchUnanswered } from './patch';
import { getSound, useSound } from './sound';
import { withoutEcho } from './uiStateSync';

/** The newest generation of each side that the plug-in has told. */
const generations: Record<SideLetter, number> = { A: 0, B: 0 };

/**
 * The captures of each side that the plug-in has still to answer. Before its answer, what it tells of that side's
 * values answers edits made before the capture, and would undo it.
 */
const unreadSides: Record<SideLetter, number> = { A: 0, B: 0 };

const fallbacksOf = ({ lfos }: Sound) => ({
  lfos,
  starts: ZERO_LEVELS,
  depths: ZERO_LEVELS,
  absDegrees: pairOf(() => false),
});

function sendSnapshotSide(letter: SideLetter, generation?: number) {
  const sound = getSound();
  const side = sound.sides[letter];
  if (!side) return postToPlugin(`__snapshotClear_${letter}`, 1);
  postJsonToPlugin(`__snapshot${letter}`, encodeSnapshot(side, fallbacksOf(sound), generation, sound.copies[letter]));
}

/** Sends a restored side back under the generation of the copy it came from, unless the plug-in has a newer one. */
export function resendSide(letter: SideLetter): void {
  const generation = numberOr(getSound().copies[letter]?.__seq, 0);
  if (generations[letter] <= generation) sendSnapshotSide(letter, generation);
}

/** Takes new sides and shows their blend. */
function showSides(sides: Sides) {
  const sound = getSound();
  useSound.setState(soundAt({ ...sound, sides }, asPosition(sound.values.crossfader)));
}

export function captureSide(letter: SideLetter): void {
  const sound = getSound();
  const [held, current] = [sound.sides[letter], sideOfSound(sound)];
  // A capture of what the side already holds keeps it as it is, and so leaves nothing to undo.
  const same =
    held && nearlySame(encodeSnapshot(held, fallbacksOf(sound)), encodeSnapshot(current, fallbacksOf(sound)));
  const side = same ? held : current;
  const sides = { ...sound.sides, [letter]: side };
  // Once it has two sides, the engine writes the edits made until then into them and sends back what that changed. A
  // capture made during a drag (from the keyboard, or with a second finger) is an undo step of its own all the same.
  holdApart(() => {
    useSound.setState({ captures: { ...sound.captures, [letter]: { side, fader: sound.values.crossfader } } });
    showSides(sides);
    if (hasPluginBridge()) unreadSides[letter] += 1;
    // A step through the history that the plug-in has still to answer comes before the capture, and leaves it be.
    noteSettingSent(`__snapshot${letter}`, 1);
    sendSnapshotSide(letter);
  });
}

/** Gives the far side the near side's value, so that the fader no longer moves it. */
export function relinkValue(key: ControlKey): void {
  const { sides, values } = getSound();
  if (!bothHeld(sides)) return;
  const [value, far] = [sides[nearSide(values.crossfader)][key], farSide(values.crossfader)];
  holdAroundEdit(() => {
    showSides({ ...sides, [far]: { ...sides[far], [key]: value } });
    postJsonToPlugin(`__snapshotMerge_${far}`, { [key]: controlToWire(key, value) });
  });
}

/** Whether the sound has been edited away from the side that the fader is on. */
export const useSideUnsaved = (letter: SideLetter) =>
  useSound((sound) => {
    const [side, capture, fader] = [sound.sides[letter], sound.captures[letter], sound.values.crossfader];
    if (!side || nearSide(fader) !== letter) return false;
    // A capture into a pair changes the blend that shows. A lone side takes no edits, so it stays the captured object.
    const justCaptured = bothHeld(sound.sides) && capture?.side === side && capture.fader === fader;
    return !justCaptured && sideDiffers(sound, side);
  });

export const useMidpointSwitch = () => useSound(({ sides }) => switchesAtMidpoint(sides));
export const useBothHeld = () => useSound(({ sides }) => bothHeld(sides));

export function receiveSideGenerations(a: unknown, b: unknown): void {
  generations.A = numberOr(a, 0);
  generations.B = numberOr(b, 0);
}

export function receiveSideTaken(which: unknown): void {
  const letter = oneOf(which, SIDE_LETTERS);
  if (letter) unreadSides[letter] = Math.max(0, unreadSides[letter] - 1);
}

export function receiveSide(which: unknown, text: unknown): void {
  const letter = oneOf(which, SIDE_LETTERS);
  const copy = text === null ? null : parseJson(text);
  if (!letter || (copy !== null && !isObject(copy)) || isPatchUnanswered()) return;
  const { sides, copies } = getSound();
  const side = copy && { ...mergeSnapshotCopy(sides[letter] ?? INIT_STATE.values, copy), ...locksOfCopy(copy) };
  useSound.setState({ copies: { ...copies, [letter]: copy } });
  showSides({ ...sides, [letter]: side });
}

function withSideParam(side: Side, key: string, plain: number): Side {
  const { lfo, field } = LFO_FIELD_BY_KEY.get(key) ?? {};
  if (lfo !== undefined && field) {
    const member = LFO_MEMBERS[lfo];
    return {
      ...side,
      [member]: { ...lfoFields(getSound().lfos[lfo]), ...side[member], [field]: limitLfoField(field, plain) },
    };
  }
  return isControlKey(key) && !isFilterLock(key) ? { ...side, [key]: plainToControl(key, plain) } : side;
}

let blendDue = false;

/**
 * Shows the blend of the sides as the plug-in has sent them. They come one value at a time, so the values of one frame
 * are shown together. A drag or a run of wheel notches shows its own edits until it ends, since what the plug-in sends
 * meanwhile may answer an earlier edit and the next step would start from it; the sides left then are the plug-in's.
 */
function showSentSides() {
  if (isEditHeld()) return void requestAnimationFrame(showSentSides);
  blendDue = false;
  const sound = getSound();
  if (bothHeld(sound.sides)) withoutEcho(() => useSound.setState(soundAt(sound, asPosition(sound.values.crossfader))));
}

export function receiveSideParam(which: unknown, key: unknown, plain: unknown): void {
  const letter = oneOf(which, SIDE_LETTERS);
  const { sides } = getSound();
  const side = letter && sides[letter];
  if (!side || !isString(key) || !isNumber(plain) || isPatchUnanswered() || unreadSides[letter] > 0) return;
  withoutEcho(() => useSound.setState({ sides: { ...sides, [letter]: withSideParam(side, key, plain) } }));
  if (!blendDue) requestAnimationFrame(showSentSides);
  blendDue = true;
}
