// The jacks of the back plate and where they stand. Positions are computed, not measured, so the cables meet their
// jacks at every zoom and while the plate turns.
import {
  MAX_STEPS,
  type OscType,
  SLOT_SOURCES,
  SLOT_TARGETS,
  type SlotSource,
  type SlotTarget,
  stepSource,
} from '../params';
import {
  drivenSlot,
  type Oscillator,
  routeAllowed,
  type RouteContext,
  sourceName,
  stepOfSource,
  targetName,
} from '../sound/routes';
import type { Tint } from '../theme/themes';
import { range } from '../util/numbers';

export type JackRef =
  { readonly kind: 'out'; readonly source: SlotSource } | { readonly kind: 'in'; readonly target: SlotTarget };

export const output = (source: SlotSource): JackRef => ({ kind: 'out', source });
export const input = (target: SlotTarget): JackRef => ({ kind: 'in', target });

export const jackName = (jack: JackRef) =>
  jack.kind === 'out' ? `out:${SLOT_SOURCES.indexOf(jack.source)}` : `in:${SLOT_TARGETS.indexOf(jack.target)}`;

export interface Box {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

export interface PlacedJack {
  readonly jack: JackRef;
  readonly x: number;
  readonly y: number;
  /** The stage it belongs to; the depth jacks of the list belong to none. */
  readonly stage?: Tint;
}

export interface Stage {
  readonly tint: Tint;
  readonly title: string;
  readonly box: Box;
  readonly jacks: readonly PlacedJack[];
  /** Where the line between outputs and inputs runs, from the top of the stage. */
  readonly rule?: number;
}

export const PLATE = { width: 828, height: 444 };
export const WINDOW: Box = { left: 606, top: 26, width: 222, height: 418 };
const LIST = { top: 26, rowHeight: 24 };

const VOICE_ROW = { top: 26, height: 266, stageWidth: 116, arrow: 18, firstRow: 42, pitch: 33, ruleGap: 6 };
const WELL = { top: 298, height: 146, firstRow: 44, pitch: 38 };

const OSCILLATOR_INPUTS: SlotTarget[] = ['ratio', 'ratio steps', 'FM', 'feedback', 'shape', 'noise'];

// prettier-ignore
const ANALOG_INPUTS: SlotTarget[] = [
  'ratio', 'ratio steps', 'FM', 'analog detune', 'shape', 'analog osc 2 wave', 'analog osc 2 ratio',
  'analog osc 2 level', 'analog ring', 'analog cross FM', 'feedback', 'noise',
];

// prettier-ignore
const FILTER_INPUTS: SlotTarget[] = [
  'cutoff A', 'cutoff B', 'resonance A', 'resonance B', 'drive A', 'drive B', 'sat A', 'sat B', 'LPG tone',
  'LPG response', 'LPG ring',
];

/** Whether any source can reach a target. */
export const isReachable = (target: SlotTarget, context: RouteContext) =>
  SLOT_SOURCES.some((source) => source !== 'none' && routeAllowed(source, target, context));

function voiceStages(oscType: OscType | undefined): Stage[] {
  const context = { expression: true, oscType };
  const reaches = (source: SlotSource) =>
    SLOT_TARGETS.some(
      (target) => target !== 'none' && drivenSlot(target) === undefined && routeAllowed(source, target, context),
    );
  const contents: [Tint, string, SlotSource[], SlotTarget[]][] = [
    ['input', 'Input', ['velocity', 'pressure', 'slide', 'key', 'random'], []],
    ['oscillator', 'Oscillator', ['modulator'], oscType === 'Analog' ? ANALOG_INPUTS : OSCILLATOR_INPUTS],
    ['wavefolder', 'Wavefolder', [], ['fold', 'fold bias', 'fold character']],
    ['filter', 'Filter', [], FILTER_INPUTS],
    ['out', 'Out', [], ['level']],
  ];
  const { top, height, stageWidth, arrow, firstRow, pitch, ruleGap } = VOICE_ROW;

  return contents.map(([tint, title, sources, targets], index) => {
    const columns = tint === 'out' ? 1 : 2;
    const box = { left: index * (stageWidth + arrow), top, width: tint === 'out' ? 64 : stageWidth, height };
    const place = (jacks: JackRef[], first: number) =>
      jacks.map((jack, i) => ({
        jack,
        stage: tint,
        x: box.left + (box.width * ((i % columns) + 0.5)) / columns,
        y: top + first + Math.floor(i / columns) * pitch,
      }));
    const outputs = sources.filter(reaches).map(output);
    const inputs = targets.filter((target) => isReachable(target, context)).map(input);
    const belowOutputs = firstRow + Math.ceil(outputs.length / columns) * pitch;
    const ruled = outputs.length > 0 && inputs.length > 0;
    return {
      tint,
      title,
      box,
      jacks: [...place(outputs, firstRow), ...place(inputs, belowOutputs + (ruled ? ruleGap : 0))],
      rule: ruled ? belowOutputs - pitch / 2 - 1 : undefined,
    };
  });
}

function wellStage(
  tint: Tint,
  title: string,
  left: number,
  width: number,
  columnsAt: number[],
  rows: JackRef[][],
): Stage {
  // Two rows spread over the height that three fill.
  const [first, pitch] = rows.length === 2 ? [WELL.firstRow + 8, WELL.pitch * 1.4] : [WELL.firstRow, WELL.pitch];
  const jacks = rows.flatMap((row, r) =>
    row.map((jack, column) => ({ jack, stage: tint, x: left + columnsAt[column]!, y: WELL.top + first + r * pitch })),
  );
  return { tint, title, box: { left, top: WELL.top, width, height: WELL.height }, jacks };
}

const envelopeRow = (number: 1 | 2 | 3, ...more: SlotTarget[]) => [
  output(`ENV${number}`),
  ...(['attack', 'decay', 'sustain', 'release'] as const).map((stage) => input(`ENV${number} ${stage}`)),
  ...more.map(input),
];

const laneRow = (lane: 0 | 1) => [
  output(lane === 0 ? 'motion 1' : 'motion 2'),
  ...range(MAX_STEPS).map((step) => output(stepSource(lane, step))),
];

const WELL_STAGES = [
  wellStage('lfo', 'LFOs', 0, 58, [29], [[output('LFO1')], [output('LFO2')]]),
  wellStage(
    'envelope',
    'Envelopes',
    64,
    226,
    [26, 68, 98, 128, 158, 198],
    [envelopeRow(1), envelopeRow(2, 'pitch rest'), envelopeRow(3, 'pitch depth')],
  ),
  wellStage(
    'sequencer',
    'Motion Sequencers',
    296,
    304,
    [30, ...range(MAX_STEPS).map((step) => 76 + 29.5 * step)],
    [laneRow(0), laneRow(1)],
  ),
];

export const stagesFor = (oscType: OscType | undefined): Stage[] => [...voiceStages(oscType), ...WELL_STAGES];

/** The depth jack at the start of a row, where its cables need not cross the list. */
export const depthJackAt = (target: SlotTarget, row: number): PlacedJack => ({
  jack: input(target),
  x: WINDOW.left + 15,
  y: WINDOW.top + LIST.top + (row + 0.5) * LIST.rowHeight,
});

const JACK_WORDS: Partial<Record<SlotTarget, string>> = {
  'LPG tone': 'TONE',
  'LPG response': 'RESPONSE',
  'LPG ring': 'RING',
  'fold character': 'TYPE',
  'pitch rest': 'REST',
  'pitch depth': 'DEPTH',
};

/** The word printed at a jack, which leans on the stage around it. */
export function jackWord(jack: JackRef, oscillator: Oscillator): string {
  if (jack.kind === 'out') {
    const step = stepOfSource(jack.source)?.step;
    return step === undefined ? sourceName(jack.source) : String(step + 1);
  }
  if (jack.target.startsWith('ENV')) return jack.target.charAt('ENV1 '.length).toUpperCase();
  return JACK_WORDS[jack.target] ?? targetName(jack.target, oscillator);
}

export function jackLabel(jack: JackRef, oscillator: Oscillator): string {
  if (jack.kind === 'out') return `${sourceName(jack.source)} output`;
  const slot = drivenSlot(jack.target);
  return `${targetName(jack.target, oscillator)} input${slot === undefined ? '' : ` of cable ${slot + 1}`}`;
}

export function jackTip(jack: JackRef): string {
  if (jack.kind === 'in') return jack.target === 'ratio steps' ? 'back.steps' : 'back.in';
  if (stepOfSource(jack.source)) return 'back.step';
  return jack.source.startsWith('motion') ? 'back.motion' : 'back.out';
}
