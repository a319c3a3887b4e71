// Takes over the view state that the plug-in sends when the editor opens and after every load, undo and redo.
import {
  holdAroundEdit,
  isAnswerAwaited,
  isWholeStateOvertaken,
  postToPlugin,
  type SentMeanwhile,
  takeSentBeforeWholeState,
} from '../bridge';
import {
  asPosition,
  isControlKey,
  type ParamKey,
  type Position,
  type Wire,
  wireToControl,
  type Writes,
} from '../params';
import { INIT_STATE } from '../preset/init';
import { allocateModCables } from '../sound/folding';
import { type Lane, readLane } from '../sound/lane';
import { type Lfo, LFO_FIELD_BY_KEY, PAIR, type PairIndex, pairOf, readLfoFields, wireToLfoField } from '../sound/lfo';
import { morphWrite, morphWriteLane, morphWriteLfo, soundAt } from '../sound/morph';
import { storedDegrees, UNISON_ONLY } from '../sound/scale';
import { isCable, readSlots, sameRoute, slotWrites } from '../sound/slots';
import {
  canonicalSnapshot,
  completeSide,
  mergeSnapshotCopy,
  resolveSideFilterLocks,
  type SideCopies,
} from '../sound/snapshot';
import { mapSides, NO_SIDES, readEnvFeel, SIDE_LETTERS, type SideLetter, type Sides, type Sound } from '../sound/sound';
import { CABLE_VIEWS, PLATE_SIDES, readTheme } from '../sound/uiState';
import {
  cleanText,
  definedMembers,
  isObject,
  type JsonObject,
  numberOr,
  objectOf,
  oneOf,
  parseJson,
} from '../util/json';
import { writeValues } from './edits';
import { noteStateReceived, takeRepeatedAnswer } from './handshake';
import { INIT_NAME } from './identity';
import { takeReportedFader, withHeldValues } from './incoming';
import { sendPicks } from './picks';
import { restoreIdentity } from './presets';
import { resendSide } from './sides';
import { getSound, noteSoundLoaded, useSound } from './sound';
import { useTuning } from './tuning';
import { scheduleUiState } from './uiStateSync';
import { setTheme, useView } from './view';

const flagOf = (stored: unknown) => (typeof stored === 'boolean' ? stored : undefined);

function restoredLfo(lfo: Lfo, stored: unknown): Lfo {
  const fields = readLfoFields(stored, ['rate', 'phase', 'delay', 'pattern', 'mode', 'slew']);
  return { ...lfo, ...fields, enabled: flagOf(objectOf(stored).enabled) ?? lfo.enabled };
}

function restoredLocks(stored: JsonObject): Writes {
  const lock = (flag: unknown) => (typeof flag === 'boolean' ? asPosition(Number(flag)) : undefined);
  return definedMembers({ filterLockA: lock(stored.filterLockA), filterLockB: lock(stored.filterLockB) });
}

/** The page's own stored sides with the engine's values laid in; the engine's are the newer ones. */
function restoredSides(stored: JsonObject, copies: SideCopies, { lfos, lanes }: Pick<Sound, 'lfos' | 'lanes'>): Sides {
  const merged = mapSides((letter) => {
    const base = canonicalSnapshot(stored[`snapshot${letter}`]) ?? (copies[letter] && INIT_STATE.values);
    return base && completeSide(mergeSnapshotCopy(base, copies[letter]), lfos, lanes);
  });
  const sides = resolveSideFilterLocks(merged, copies, restoredLocks(stored));
  const folding = allocateModCables(null, sides);
  return folding.ok ? folding.sides : sides;
}

/** The fields of an LFO that the page sent after a request that the plug-in had not answered. */
function lfoFieldsSent(sent: ReadonlyMap<ParamKey, Wire>, index: number): Partial<Lfo> {
  const fields: Partial<Record<keyof Lfo, number>> = {};
  for (const [key, wire] of sent) {
    const { lfo, field } = LFO_FIELD_BY_KEY.get(key) ?? {};
    if (lfo === index && field) fields[field] = wireToLfoField(field, wire);
  }
  return fields as Partial<Lfo>;
}

/** Lays the values that the page sent meanwhile onto the sides that the plug-in sent, as the plug-in did. */
function withEditsAfterStep(sides: Sides, sent: ReadonlyMap<ParamKey, Wire>, lfos: Sound['lfos'], fader: Position) {
  const writes: Writes = {};
  let written = sides;
  for (const [key, wire] of sent) {
    const { lfo, field } = LFO_FIELD_BY_KEY.get(key) ?? {};
    if (lfo !== undefined && field)
      written = morphWriteLfo(written, lfo, lfos[lfo], { [field]: wireToLfoField(field, wire) }, fader);
    else if (isControlKey(key) && key !== 'crossfader') writes[key] = wireToControl(key, wire);
  }
  return morphWrite(written, writes, fader);
}

/** The members of a lane that each of its commands sets, by the command's name without the lane's number. */
const LANE_MEMBERS_BY_COMMAND: Record<string, readonly (keyof Lane)[]> = {
  __seqEnabled: ['enabled'],
  __seqSteps: ['steps', 'stepCount'],
  __seqTies: ['ties'],
  __seqRunMode: ['runMode'],
  __seqFreeRate: ['freeRate'],
  __seqSyncDiv: ['syncDiv'],
  __seqTriggerKey: ['triggerKey'],
  __seqDelay: ['delayDiv'],
  __seqDelayMul: ['delayMul'],
  __seqTarget: ['target'],
  __seqRatioMode: ['mode'],
  __seqRankEncoded: ['rankEncoded'],
  __seqAbsDegrees: ['absDegrees'],
};

/** The lane as the page shows it in the members that the page set meanwhile, else as the plug-in sent it. */
function laneWithSettingsSent(index: PairIndex, brought: Lane, shown: Lane, settings: SentMeanwhile['settings']): Lane {
  const lane: Record<string, unknown> = { ...brought };
  for (const name of settings.keys()) {
    const [, command, digit] = /^(__seq[A-Za-z]+)(?:_(\d))?$/.exec(name) ?? [];
    const members = command ? LANE_MEMBERS_BY_COMMAND[command] : undefined;
    // The ratio lane's own settings carry no number.
    if (!members || Number(digit ?? 0) !== index) continue;
    for (const member of members) lane[member] = shown[member];
  }
  return lane as unknown as Lane;
}

/** The sides that the user captured after the request that a whole state answers; the plug-in took them after it. */
const sidesCapturedSince = ({ settings }: SentMeanwhile) =>
  SIDE_LETTERS.filter((letter) => settings.has(`__snapshot${letter}`));

function restoreSound(stored: JsonObject, sentMeanwhile: SentMeanwhile) {
  const { values: valuesSent, settings } = sentMeanwhile;
  const before = withHeldValues(getSound());
  const lfos = pairOf((i) => ({
    ...restoredLfo(before.lfos[i], stored[`lfo${i + 1}`]),
    ...lfoFieldsSent(valuesSent, i),
    ...(settings.has(`__lfo${i + 1}Enabled`) && { enabled: before.lfos[i].enabled }),
  }));
  const brought = pairOf((i) => {
    const lane = i === 0 ? stored.ratioSeq : stored.seqLane1;
    return isObject(lane) ? readLane(before.lanes[i], lane) : before.lanes[i];
  });
  const lanes = pairOf((i) => laneWithSettingsSent(i, brought[i], before.lanes[i], settings));
  const copies = mapSides((letter) => {
    const copy = stored[`snapshot${letter}Dsp`];
    return isObject(copy) ? copy : null;
  });
  // A setting that the user changed meanwhile keeps what the user made it: the plug-in took the change after this state.
  const kept = <T>(name: string, mine: T, brought: T | undefined) => (settings.has(name) ? mine : (brought ?? mine));
  const degrees = settings.has('__ratioSelection') ? before.picks : storedDegrees(stored.selectedDegrees);
  const faderSent = valuesSent.get('crossfader');
  const reported = takeReportedFader();
  const fader =
    faderSent !== undefined
      ? asPosition(faderSent)
      : (reported ?? asPosition(numberOr(stored.crossfaderPos, before.restingFader)));
  const restored = PAIR.reduce(
    (written, i) => morphWriteLane(written, i, brought[i], lanes[i], fader),
    withEditsAfterStep(restoredSides(stored, copies, { lfos, lanes: brought }), valuesSent, lfos, fader),
  );
  const captured = sidesCapturedSince(sentMeanwhile);
  const keptSide = <T>(letter: SideLetter, mine: T, brought: T) => (captured.includes(letter) ? mine : brought);
  const sides = mapSides((letter) => keptSide(letter, before.sides[letter], restored[letter]));
  const locks = restoredLocks(stored);
  const lockOf = (key: 'filterLockA' | 'filterLockB') => kept(`__${key}`, before.values[key], locks[key]);
  const sound: Sound = {
    values: { ...before.values, filterLockA: lockOf('filterLockA'), filterLockB: lockOf('filterLockB') },
    lfos,
    lanes,
    sides,
    ratioLocked: kept('__ratioLock', before.ratioLocked, flagOf(stored.ratioLocked)),
    picks: degrees.length > 0 ? degrees : UNISON_ONLY,
    glideMode: kept('__glideMode', before.glideMode, oneOf(stored.glideMode, ['step', 'smooth'] as const)),
    filterKnobs: pairOf((i) => {
      const member = `filterKnob${SIDE_LETTERS[i]}`;
      return kept(member, before.filterKnobs[i], oneOf(stored[member], ['drive', 'sat'] as const));
    }),
    envFeel: readEnvFeel(stored.envFeel),
  };
  useSound.setState({
    ...soundAt(sound, fader),
    restingFader: fader,
    copies: mapSides((letter) => keptSide(letter, before.copies[letter], copies[letter])),
    captures: definedMembers(mapSides((letter) => keptSide(letter, before.captures[letter], undefined))),
  });

  postToPlugin('__ratioLock', Number(sound.ratioLocked));
  postToPlugin('__glideMode', Number(sound.glideMode === 'smooth'));
  postToPlugin('__envFeel', sound.envFeel);
  // A project without picks is shown with the unison; sending that would change the project just by opening it.
  if (degrees.length > 0) sendPicks();
}

/** The members of the view state that change how the plate is shown, and not the sound. */
const VIEW_MEMBERS = ['theme', 'plateSide', 'cableView'];

function restoreView(stored: JsonObject, { settings }: SentMeanwhile) {
  const changed = (member: string) => settings.has(member);
  const theme = readTheme(cleanText(stored.theme, 32));
  if (theme && !changed('theme')) setTheme(theme);
  useView.setState(
    definedMembers({
      plateSide: changed('plateSide') ? undefined : oneOf(stored.plateSide, PLATE_SIDES),
      cableView: changed('cableView') ? undefined : oneOf(stored.cableView, CABLE_VIEWS),
    }),
  );
  useTuning.setState({ localFile: cleanText(stored.localTuningFile, 256) ?? null });
}

/** A project without a view state gets the default patch's two cables, in the slots that it does not use itself. */
function startFresh() {
  const fader = takeReportedFader() ?? getSound().restingFader;
  useSound.setState({
    ...soundAt({ ...withHeldValues(getSound()), sides: NO_SIDES }, fader),
    copies: { A: null, B: null },
    envFeel: 2,
  });
  postToPlugin('__envFeel', 2);

  const slots = readSlots(getSound().values);
  const missing = readSlots(INIT_STATE.values).filter(
    (cable) => isCable(cable) && !isCable(slots[cable.slot]!) && !slots.some((slot) => sameRoute(slot, cable)),
  );
  if (missing.length > 0) holdAroundEdit(() => missing.forEach((cable) => writeValues(slotWrites(cable.slot, cable))));
}

/**
 * The sides that a state overtaken by a later request mentioned, to be sent back should that request bring no state of
 * its own: an Undo with nothing left to undo leaves the plug-in where the state put it.
 */
let overtakenSides: SideLetter[] = [];

/** Sends back the sides of an overtaken state, once the requests after it have all been answered without a state. */
export function resendOvertakenSides(): void {
  if (isAnswerAwaited()) return;
  overtakenSides.forEach(resendSide);
  overtakenSides = [];
}

/** A new sound that the plug-in took replaces the sides of any state before it. */
export const forgetOvertakenSides = () => void (overtakenSides = []);

const soundSettingsSent = ({ settings }: SentMeanwhile) =>
  [...settings.keys()].some((name) => !VIEW_MEMBERS.includes(name));

export function receiveUiState(text: unknown): void {
  const repeated = takeRepeatedAnswer(text);
  const overtaken = isWholeStateOvertaken();
  // Edits sent after an Undo, a Redo or a refused sound land after this state, which the plug-in sent before them.
  const sentMeanwhile = takeSentBeforeWholeState();
  const stored = objectOf(parseJson(text));
  noteSoundLoaded();
  if (Object.keys(stored).length === 0) {
    startFresh();
    if (!overtaken) overtakenSides = [];
  } else {
    restoreSound(stored, sentMeanwhile);
    restoreView(stored, sentMeanwhile);
    const mentioned = SIDE_LETTERS.filter(
      (letter) => `snapshot${letter}` in stored || `snapshot${letter}Dsp` in stored,
    );
    // A side captured since stays as the page sent it, after this state. The sides of a state that a later request
    // has overtaken would land on the state that the request brought.
    const captured = sidesCapturedSince(sentMeanwhile);
    const resent = repeated ? [] : mentioned.filter((letter) => !captured.includes(letter));
    overtakenSides = overtaken ? resent : [];
    if (!overtaken) resent.forEach(resendSide);
  }
  restoreIdentity({
    name: cleanText(stored.presetName, 64) || INIT_NAME,
    location: cleanText(stored.presetLocation, 512) ?? null,
    modified: stored.presetModified === true || sentMeanwhile.values.size > 0 || soundSettingsSent(sentMeanwhile),
  });
  noteStateReceived(text);
  scheduleUiState();
}
