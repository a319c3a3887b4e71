import { useState } from 'react';
import { ValueWord } from '../../controls/Bar';
import { classes } from '../../controls/classes';
import { Ladder } from '../../controls/Ladder';
import { ListWord } from '../../controls/ListWord';
import { ParamWord, VOICE_WORDS } from '../../controls/parameter';
import { keyedOrClicked } from '../../controls/pointer';
import { wheelStep } from '../../controls/slider';
import { CycleWord, Stepper } from '../../controls/Stepper';
import { Word } from '../../controls/Word';
import { DIVISIONS } from '../../params';
import { type Lane, laneKey, limitDelayMultiple, MORPH_TARGET, RunMode } from '../../sound/lane';
import type { PairIndex } from '../../sound/lfo';
import { countsAt, oscillatorOf, stepOfSource, targetName } from '../../sound/routes';
import { editLane, useCables, useFull, useLaneUnrouted, useSound } from '../../state';
import { clamp, wrap } from '../../util/numbers';
import {
  DELAY_DIVISIONS,
  delayText,
  freeRateAt,
  freeRatePosition,
  freeRateStep,
  freeRateText,
  nearestDelayDivision,
  noteName,
} from './timing';

const RATIO_LOOK = { label: 'Ratio', colour: 'var(--source-motion1)' };

/** The second lane wears the colour of what it drives. */
const TARGET_LOOKS = [
  { label: 'FM', colour: 'var(--tint-oscillator)' },
  { label: 'Fold', colour: 'var(--tint-wavefolder)' },
  { label: 'Cut 1', colour: 'var(--tint-filter)' },
  { label: 'Cut 2', colour: 'var(--tint-input)' },
  { label: 'Morph', colour: 'var(--tint-morph)' },
];

export const laneLook = (index: PairIndex, lane: Lane) => (index === 0 ? RATIO_LOOK : TARGET_LOOKS[lane.target]!);

const DIVISION_WORDS = DIVISIONS.map((division) => division.toUpperCase());
const RATE_TRAVEL = [200, 1200] as const;
const RATE_ARROW_STEP = 0.02;

interface RowProps {
  index: PairIndex;
  lane: Lane;
}

const isClocked = ({ runMode }: Lane) => runMode === RunMode.FreeRate || runMode === RunMode.Synced;

function Head({ index, lane }: RowProps) {
  const [showsMode, setShowsMode] = useState(false);
  const locked = useSound((sound) => sound.ratioLocked);
  const absolute = lane.mode === 'absolute';
  return (
    <div className="lane-head row spread">
      <Word
        look="chip"
        className="power-word"
        tip={`seq.enable.${index + 1}`}
        aria-label={`Motion ${index + 1}`}
        on={lane.enabled}
        onClick={(event) =>
          keyedOrClicked(event, event.currentTarget, () => editLane(index, { enabled: !lane.enabled }))
        }
        onDoubleClick={() => setShowsMode(!showsMode)}
      >
        <span className="lane-state">{lane.enabled ? '▶' : '_'}</span>
        MOTION {index + 1}
      </Word>
      {index === 0 && showsMode && !locked && (
        <Word
          tip="seq.mode"
          onClick={(event) =>
            keyedOrClicked(event, event.currentTarget, () => editLane(0, { mode: absolute ? 'bipolar' : 'absolute' }))
          }
        >
          {absolute ? 'ABSOLUTE' : 'BIPOLAR'}
        </Word>
      )}
      {index === 1 && isClocked(lane) && lane.target !== MORPH_TARGET && (
        <ParamWord param="motion2Voice" tip="seq.voice" words={VOICE_WORDS} />
      )}
    </div>
  );
}

/** What a lane drives. Without its own cable it may still be heard through one that was patched on the back. */
function useTargetWord({ index, lane }: RowProps): { text: string; warning?: boolean } {
  const full = useFull(index);
  const unrouted = useLaneUnrouted(index);
  const cables = useCables(({ source }) => source === `motion ${index + 1}` || stepOfSource(source)?.lane === index);
  const patchedName = useSound(({ values }) => {
    const patched = cables.find((cable) => countsAt(cable, values.crossfader));
    return patched && targetName(patched.target, oscillatorOf(values));
  });
  if (full) return { text: '16 IN USE', warning: true };
  if (!unrouted) return { text: laneLook(index, lane).label.toUpperCase() };
  return patchedName ? { text: patchedName } : { text: 'NO CABLE', warning: true };
}

function Target({ index, lane }: RowProps) {
  const { text, warning } = useTargetWord({ index, lane });
  const className = classes('lane-target', warning && 'is-warning');
  if (index === 0)
    return (
      <span className={`${className} label`} data-tip="seq.drives.1">
        {text}
      </span>
    );
  return (
    <CycleWord
      className={className}
      tip="seq.drives.2"
      onStep={(direction) => editLane(1, { target: wrap(lane.target + direction, TARGET_LOOKS.length) })}
    >
      {text}
    </CycleWord>
  );
}

function ClockValue({ index, lane }: RowProps) {
  const label = `Motion ${index + 1} clock`;
  const moveRate = (step: number) => editLane(index, { freeRate: freeRateStep(lane.freeRate, step) });
  switch (lane.runMode) {
    case RunMode.OnKey:
      return (
        <Stepper
          label={label}
          tip="seq.trigger"
          onStep={(direction) => editLane(index, { triggerKey: clamp(laneKey(index, lane) + direction, 0, 127) })}
        >
          {noteName(laneKey(index, lane))}
        </Stepper>
      );
    case RunMode.Synced:
      return (
        <Stepper
          label={label}
          tip="seq.division"
          onStep={(direction) => editLane(index, { syncDiv: clamp(lane.syncDiv + direction, 0, DIVISIONS.length - 1) })}
        >
          {DIVISION_WORDS[lane.syncDiv]}
        </Stepper>
      );
    case RunMode.FreeRate:
      return (
        <Stepper
          label={label}
          tip="seq.rate"
          onStep={(direction) => moveRate(direction * RATE_ARROW_STEP)}
          onWheel={(direction, fine) => moveRate(direction * wheelStep(fine))}
        >
          <ValueWord
            label={`Motion ${index + 1} rate`}
            tip="seq.rate"
            value={freeRatePosition(lane.freeRate)}
            text={freeRateText(lane.freeRate)}
            travel={RATE_TRAVEL}
            onChange={(position) => editLane(index, { freeRate: freeRateAt(position) })}
            onReset={() => editLane(index, { freeRate: 1 })}
          />
        </Stepper>
      );
    default:
      return (
        <span className="stepper" data-tip="seq.plays">
          <span className="stepper-value">INPUT</span>
        </span>
      );
  }
}

function Plays({ index, lane }: RowProps) {
  const triggerKey = laneKey(index, lane);
  const choices: { text: string; changes: Partial<Lane> }[] = [
    { text: 'ON INPUT', changes: { runMode: RunMode.OnInput } },
    { text: `ON ${noteName(triggerKey)}`, changes: { runMode: RunMode.OnKey, triggerKey } },
    { text: 'AT RATE', changes: { runMode: RunMode.FreeRate } },
    ...DIVISION_WORDS.map((word, syncDiv) => ({ text: `AT ${word}`, changes: { runMode: RunMode.Synced, syncDiv } })),
  ];
  const chosen = choices.findIndex(
    ({ changes }) => changes.runMode === lane.runMode && (changes.syncDiv ?? lane.syncDiv) === lane.syncDiv,
  );
  return (
    <div className="lane-plays row">
      <ListWord
        label={`Motion ${index + 1} plays`}
        tip="seq.plays"
        columns={3}
        options={choices.map(({ text }) => text)}
        chosen={chosen}
        onChoose={(choice) => editLane(index, choices[choice]!.changes)}
      >
        {isClocked(lane) ? 'AT' : 'ON'}
      </ListWord>
      <ClockValue index={index} lane={lane} />
    </div>
  );
}

function Delay({ index, lane }: RowProps) {
  const label = `Motion ${index + 1} delay`;
  const delayed = lane.delayDiv > 0;
  const division = nearestDelayDivision(lane.delayDiv);
  const setDelay = (beats: number, multiple: number) =>
    editLane(index, { delayDiv: beats, delayMul: limitDelayMultiple(multiple, beats, lane.runMode) });
  return (
    <Stepper
      label={label}
      tip="seq.delay"
      backTip="seq.delay.prev"
      forwardTip="seq.delay.next"
      onStep={(direction) => setDelay(division.beats, (delayed ? lane.delayMul : 0) + direction)}
    >
      <ListWord
        label={label}
        tip="seq.delay"
        columns={2}
        options={DELAY_DIVISIONS.map((choice) => choice.label)}
        chosen={delayed ? DELAY_DIVISIONS.indexOf(division) : 0}
        onChoose={(choice) => setDelay(DELAY_DIVISIONS[choice]!.beats, lane.delayMul || 1)}
      >
        {delayText(lane.delayDiv, lane.delayMul)}
      </ListWord>
    </Stepper>
  );
}

export function MotionLaneSettings(row: RowProps) {
  const { index, lane } = row;
  return (
    <div className="lane-settings">
      <Head {...row} />
      <span className="label">CONTROLS</span>
      <Target {...row} />
      <span className="label">STEPS</span>
      <Ladder
        look="ticks"
        label={`Motion ${index + 1} step count`}
        tip="seq.steps"
        count={lane.stepCount}
        onChange={(stepCount) => editLane(index, { stepCount })}
      />
      <span className="label">PLAYS</span>
      <Plays {...row} />
      <span className="label">DELAY</span>
      <Delay {...row} />
    </div>
  );
}
