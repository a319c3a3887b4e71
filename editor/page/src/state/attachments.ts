// What the plug-in holds beside the parameters: drawn LFO shapes and their library, the sample, the line pattern and
// the groove. The page only mirrors them; an edit shows when the plug-in sends it back.
import { create } from 'zustand';
import { type Callbacks, postJsonToPlugin, postToPlugin } from '../bridge';
import {
  type Groove,
  type LfoShape,
  type LfoShapeSet,
  type LinePattern,
  readGroove,
  readLfoShapes,
  readLinePattern,
} from '../sound/attachments';
import type { PairIndex } from '../sound/lfo';
import { nearSide } from '../sound/morph';
import { isObject, isString, listOf, objectOf, oneOf, sameJson } from '../util/json';
import { markUnsaved } from './identity';
import { getSound, soundLoads, useSound } from './sound';

const SAMPLE_STATUSES = ['none', 'loaded', 'missing'] as const;

/** The answer to a library command. */
export interface LibraryResult {
  readonly ok: boolean;
  readonly name: string;
  readonly reason: string;
}

export interface AttachmentState {
  readonly shapes: LfoShapeSet;
  readonly shapeNames: readonly string[];
  /** A new object for every answer, so that the same answer twice is seen twice. */
  readonly shapeResult: LibraryResult | null;
  readonly sample: { readonly path: string; readonly status: (typeof SAMPLE_STATUSES)[number] };
  readonly line: LinePattern | null;
  readonly groove: Groove | null;
  readonly grooveNames: readonly string[];
  readonly grooveResult: LibraryResult | null;
}

export const useAttachments = create<AttachmentState>(() => ({
  shapes: readLfoShapes(null),
  shapeNames: [],
  shapeResult: null,
  sample: { path: '', status: 'none' },
  line: null,
  groove: null,
  grooveNames: [],
  grooveResult: null,
}));

/** The shape, drawn or not, of the side that the fader is on. */
export function useLfoShape(lfo: PairIndex): LfoShape | null {
  const side = useSound(({ values }) => nearSide(values.crossfader));
  return useAttachments(({ shapes }) => shapes[lfo === 0 ? 'lfo1' : 'lfo2'][side]);
}

/** The same, as held at this moment, for a listener that a render may not have caught up with. */
export const lfoShapeNow = (lfo: PairIndex): LfoShape | null =>
  useAttachments.getState().shapes[lfo === 0 ? 'lfo1' : 'lfo2'][nearSide(getSound().values.crossfader)];

export function sendShapeEdit(lfo: PairIndex, shape: LfoShape, gesture: 'begin' | 'move' | 'end'): void {
  postJsonToPlugin('__lfoShapeEdit', {
    lfo: lfo + 1,
    drawn: shape.drawn,
    name: shape.name,
    points: shape.points,
    gesture,
  });
  markUnsaved();
}

export function loadShape(lfo: PairIndex, name: string): void {
  postJsonToPlugin('__lfoShapeLoad', { lfo: lfo + 1, name });
  markUnsaved();
}

export const listShapes = () => postJsonToPlugin('__lfoShapeList', {});
export const saveShape = (lfo: PairIndex, name: string, overwrite: boolean) =>
  postJsonToPlugin('__lfoShapeSave', { lfo: lfo + 1, name, overwrite });
export const renameShape = (from: string, to: string) => postJsonToPlugin('__lfoShapeRename', { from, to });
export const deleteShape = (name: string) => postJsonToPlugin('__lfoShapeDelete', { name });
export const chooseSample = () => postToPlugin('__chooseSample', 1);

const textOf = (value: unknown) => (isString(value) ? value : '');

/** The names of a list given as an array or as its JSON text; anything else leaves the list as it was. */
const namesOf = (list: unknown) => listOf(list)?.filter(isString);

const readResult = (sent: unknown): LibraryResult | null =>
  isObject(sent) ? { ok: Boolean(sent.ok), name: textOf(sent.name), reason: textOf(sent.reason) } : null;

const set = useAttachments.setState;

/** The count of loaded sounds when the plug-in last sent the shapes. */
let shapesSentAt = -1;
/**
 * Whether the plug-in has sent the shapes since the sound shown loaded. A sound that the page sends is not in them
 * until the plug-in has answered it as well.
 */
export const shapesSentSinceLoad = () => shapesSentAt === soundLoads();

export const attachmentCallbacks: Callbacks = {
  virelaSetLfoShapes(sent) {
    shapesSentAt = soundLoads();
    const shapes = readLfoShapes(sent);
    if (!sameJson(shapes, useAttachments.getState().shapes)) set({ shapes });
  },
  // Anything but a list says that the library holds no shapes.
  virelaLfoShapeList: (list) => set({ shapeNames: namesOf(list) ?? [] }),
  virelaLfoShapeResult: (result) => set({ shapeResult: readResult(result) }),
  virelaSetSampleState(sent) {
    const { path, status } = objectOf(sent);
    set({ sample: { path: textOf(path), status: oneOf(status, SAMPLE_STATUSES) ?? 'none' } });
  },
  virelaSetLinePattern: (pattern) => set({ line: readLinePattern(pattern) }),
  virelaSetGroove: (groove) => set({ groove: readGroove(groove) }),
  virelaSetGrooveList(list) {
    const grooveNames = namesOf(list);
    if (grooveNames) set({ grooveNames });
  },
  virelaGrooveResult: (result) => set({ grooveResult: readResult(result) }),
};
