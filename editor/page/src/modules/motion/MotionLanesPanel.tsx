import { useRef, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { spanStyle } from '../../controls/Bar';
import { classes } from '../../controls/classes';
import { colourOfSource } from '../../controls/KnobModulation';
import { Module } from '../../controls/Module';
import { usePressOutside } from '../../controls/pointer';
import { Popover } from '../../controls/Popover';
import { useFlash } from '../../controls/useFlash';
import { Word } from '../../controls/Word';
import { stepSource } from '../../params';
import { type Lane, MORPH_TARGET } from '../../sound/lane';
import { PAIR, type PairIndex } from '../../sound/lfo';
import { laneMorphs } from '../../sound/morph';
import { oscillatorOf, rangeText, stepOfSource, targetName } from '../../sound/routes';
import type { RatioGuide } from '../../sound/scale';
import { LANE_MEMBERS } from '../../sound/sound';
import {
  clearLanes,
  editLane,
  getSound,
  roll,
  useCables,
  useFeed,
  useLane,
  useRatioGuides,
  useSound,
} from '../../state';
import { pitchColour, tinted } from '../../theme/colours';
import { laneLook, MotionLaneSettings } from './MotionLaneSettings';
import { MotionLaneSteps } from './MotionLaneSteps';
import { guideOf, isOff, morphedStepValue } from './steps';
import './motion.css';

const CLEAR_ARMED_MS = 2000;

const usePlayingStep = (index: PairIndex, lane: Lane) =>
  useFeed(({ laneSteps }) => (lane.enabled ? laneSteps[index] : -1));

function Playhead({ index, lane }: { index: PairIndex; lane: Lane }) {
  const step = usePlayingStep(index, lane);
  return (
    step >= 0 &&
    step < lane.stepCount && (
      <div className="lane-playhead" style={spanStyle(step / lane.stepCount, (step + 1) / lane.stepCount)} />
    )
  );
}

function MotionStepRow({ index, lane, guides }: { index: PairIndex; lane: Lane; guides: readonly RatioGuide[] }) {
  const playing = usePlayingStep(index, lane);
  const cables = useCables(({ source }) => stepOfSource(source)?.lane === index);
  const [pointed, setPointed] = useState<{ step: number; cell: Element } | null>(null);
  const cablesOf = (step: number) => cables.filter(({ source }) => source === stepSource(index, step));
  return (
    <div className="step-row" data-tip="seq.step.row" onPointerLeave={() => setPointed(null)}>
      {lane.steps.map((value, step) => {
        const guide = guideOf(value, lane, guides);
        return (
          <div
            key={step}
            className={classes('step-cell', step === playing && 'is-playing')}
            onPointerEnter={({ currentTarget }) => setPointed({ step, cell: currentTarget })}
          >
            {step + 1}
            {guide && (
              <b className="ellipsis" style={tinted(pitchColour(guide.ratio))}>
                {guide.label}
              </b>
            )}
            {cablesOf(step).map(({ slot, source }) => (
              <i key={slot} style={tinted(colourOfSource(source))} />
            ))}
          </div>
        );
      })}
      {pointed && pointed.step < lane.stepCount && (
        <Popover anchor={pointed.cell} className="step-cables label">
          STEP {pointed.step + 1}
          {cablesOf(pointed.step).map(({ slot, target, amount }) => (
            <div key={slot} className="value">
              → {targetName(target, oscillatorOf(getSound().values))} {rangeText(amount, false)}
            </div>
          ))}
        </Popover>
      )}
    </div>
  );
}

/** The step levels that are heard, and whether the morph makes them. */
function useShownSteps(index: PairIndex, lane: Lane) {
  const morphed = useSound(({ sides }) => laneMorphs(sides, index));
  const reported = useFeed(({ laneValues }) => laneValues[index]);
  const shown = useSound(
    useShallow(({ sides, values }) => {
      if (!laneMorphs(sides, index)) return lane.steps.map((value) => (isOff(value) ? 0 : value));
      const [a, b] = [sides.A, sides.B].map((side) => side?.[LANE_MEMBERS[index]]?.steps);
      return lane.steps.map((_, step) =>
        morphedStepValue(a?.[step] ?? 0, b?.[step] ?? 0, values.crossfader, reported?.[step]),
      );
    }),
  );
  return { shown, morphed };
}

function MotionLane({ index }: { index: PairIndex }) {
  const lane = useLane(index);
  const ratioGuides = useRatioGuides();
  const guides = index === 0 ? ratioGuides : [];
  return (
    <div className={classes('lane', lane.enabled && 'is-running')} style={tinted(laneLook(index, lane).colour)}>
      <MotionLaneSettings index={index} lane={lane} />
      <div className="lane-display">
        <MotionLaneSteps
          name={`Motion ${index + 1}`}
          lane={lane}
          guides={guides}
          bipolar={index === 1 && lane.target !== MORPH_TARGET}
          onEdit={(changes) => editLane(index, changes)}
          {...useShownSteps(index, lane)}
        >
          <Playhead index={index} lane={lane} />
        </MotionLaneSteps>
        <MotionStepRow index={index} lane={lane} guides={guides} />
      </div>
    </div>
  );
}

function ClearWord() {
  const ref = useRef<HTMLButtonElement>(null);
  const armed = useFlash(CLEAR_ARMED_MS);
  usePressOutside(armed.raised, () => [ref.current], armed.lower);
  const onClick = () => {
    if (!armed.raised) return armed.raise();
    armed.lower();
    clearLanes();
  };
  return (
    <Word ref={ref} look="chip" className="lane-action" tip="seq.clear" warning={armed.raised} onClick={onClick}>
      {armed.raised ? 'Clear?' : 'Clear'}
    </Word>
  );
}

export function MotionLanesPanel() {
  const action = (
    <>
      <ClearWord />
      <Word look="chip" className="lane-action" tip="seq.random" onClick={() => roll('motion')}>
        Random
      </Word>
    </>
  );
  return (
    <Module title="Motion Sequencers" tint="sequencer" className="motion" action={action}>
      {PAIR.map((index) => (
        <MotionLane key={index} index={index} />
      ))}
    </Module>
  );
}
