import { useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { Icon } from '../../controls/Icon';
import { Module } from '../../controls/Module';
import { Segments } from '../../controls/Segments';
import { envelopeKey, type EnvelopeNumber, knobParams, plainOf, TRIG_MODES, type Values } from '../../params';
import { QUERY } from '../../plate/query';
import { farSide, sidesDifferIn } from '../../sound/morph';
import { cents } from '../../sound/scale';
import { relinkValue, resetValue, setPlain, setPlains, useCables, useChoice, useSound, useTuning } from '../../state';
import { pitchColour } from '../../theme/colours';
import { entriesOf, recordOf } from '../../util/json';
import { wrap } from '../../util/numbers';
import { EnvelopeGraph } from './EnvelopeGraph';
import type { PitchView } from './EnvelopeHandles';
import { EnvelopeLive } from './EnvelopeLive';
import { EnvelopeStrip } from './EnvelopeStrip';
import { type EnvelopeShape, levelY, pitchAxis, SHAPE_FIELDS, type Stage, STAGES } from './geometry';
import { VelocityFace } from './VelocityFace';
import './envelopes.css';

const VIEWS = [
  { text: 'env 1', tip: 'env.1', option: '1' },
  { text: 'env 2', tip: 'env.2', option: '2' },
  { text: 'pitch', tip: 'env.pitch', option: 'pitch' },
  { text: 'vel', tip: 'env.velface', option: 'vel' },
];

const shapeOf = (values: Values, envelope: EnvelopeNumber): EnvelopeShape =>
  recordOf(SHAPE_FIELDS, (field) => plainOf(values, envelopeKey(envelope, field)));

/** The degree axis, while there are picked degrees to make one of. */
function usePitchView(): PitchView | undefined {
  const garden = useTuning((tuning) => tuning.garden);
  const entries = useTuning(({ scale }) => scale.entries);
  const rest = useChoice('pitchDegRest');
  const peak = useChoice('pitchDegPeak');
  if (!garden) return undefined;
  const { degrees, period } = garden;
  const pickOf = (degree: number) => degrees[wrap(degree, degrees.length)]!;
  return {
    axis: pitchAxis(degrees.length, rest, peak),
    peak,
    colour: (degree) => pitchColour(pickOf(degree).ratio),
    label(degree) {
      const ratio = pickOf(degree).ratio * period ** Math.floor(degree / degrees.length);
      return entries.find((entry) => Math.abs(entry.ratio - ratio) < 1e-5)?.label ?? `${Math.round(cents(ratio))}¢`;
    },
    onPeak: (degree) => setPlain('pitchDegPeak', degree),
  };
}

function Destination({ envelope, hasDegrees }: { envelope: EnvelopeNumber; hasDegrees: boolean }) {
  const cables = useCables(({ source }) => source === `ENV${envelope}`).length;
  const fixed = ['Amp', '', 'Pitch'][envelope - 1];
  const patched = cables > 0 && `${cables} ${cables === 1 ? 'cable' : 'cables'}`;
  if (envelope === 3 && !hasDegrees)
    return (
      <span className="envelope-destination label" data-tip="env.pitch.empty">
        No degrees picked
      </span>
    );
  return (
    <span className="envelope-destination row label" data-tip={envelope === 3 ? 'env.pitch.dest' : 'env.dest'}>
      <Icon name="arrow" size={6} />
      {[fixed, patched].filter(Boolean).join(' + ') || 'No cable'}
    </span>
  );
}

function EnvelopeFace({ envelope }: { envelope: EnvelopeNumber }) {
  const keyOf = (field: Parameters<typeof envelopeKey>[1]) => envelopeKey(envelope, field);
  const [pointed, setPointed] = useState<Stage | null>(null);
  const shape = useSound(useShallow(({ values }) => shapeOf(values, envelope)));
  const differing = useSound(useShallow(({ sides }) => STAGES.filter((stage) => sidesDifferIn(sides, keyOf(stage)))));
  const farShape = useSound(
    useShallow(({ sides, values }) => {
      const far = sides.A && sides.B && sides[farSide(values.crossfader)];
      return far && shapeOf(far, envelope);
    }),
  );
  const feel = useSound((sound) => sound.envFeel);
  const synced = useChoice(keyOf('Sync')) === 1;
  const loops = TRIG_MODES[useChoice(keyOf('TrigMode'))] === 'loop';
  const pitchView = usePitchView();
  const pitch = envelope === 3 ? pitchView : undefined;

  return (
    <>
      <EnvelopeGraph
        {...{ shape, pitch, feel, synced, loops }}
        pitchView={envelope === 3}
        far={farShape ? { shape: farShape, differing } : undefined}
        limits={(stage) => knobParams[keyOf(stage)]}
        onEdit={(changes) =>
          setPlains(Object.fromEntries(entriesOf(changes).map(([field, plain]) => [keyOf(field), plain])))
        }
        onReset={(field) => resetValue(keyOf(field))}
        onRelink={(stage) => relinkValue(keyOf(stage))}
        onPoint={setPointed}
      >
        <EnvelopeLive {...{ envelope, shape, feel }} yOf={pitch?.axis.levelY ?? levelY} />
      </EnvelopeGraph>
      <Destination envelope={envelope} hasDegrees={pitch !== undefined} />
      <EnvelopeStrip envelope={envelope} synced={synced} pointed={pointed} />
    </>
  );
}

export function Envelopes() {
  const [view, setView] = useState(
    Math.max(
      0,
      VIEWS.findIndex(({ option }) => option === QUERY.env),
    ),
  );
  const envelope = ([1, 2, 3] as const)[view];
  return (
    <Module
      title="Envelopes"
      tint="envelope"
      className="envelopes"
      action={<Segments look="tabs" label="Envelope" options={VIEWS} chosen={view} onChoose={setView} />}
    >
      {envelope ? <EnvelopeFace key={envelope} envelope={envelope} /> : <VelocityFace />}
    </Module>
  );
}
