import { memo, type ReactNode } from 'react';
import { Derozozuda } from '../modules/derozozuda/Derozozuda';
import { Envelopes } from '../modules/envelopes/Envelopes';
import { Filters } from '../modules/filters/Filters';
import { Fx } from '../modules/fx/Fx';
import { Input } from '../modules/input/Input';
import { Lfos } from '../modules/lfos/Lfos';
import { Morph } from '../modules/morph/Morph';
import { MotionLanesPanel } from '../modules/motion/MotionLanesPanel';
import { Oscillator } from '../modules/oscillator/Oscillator';
import { ShapeEditor } from '../modules/shapeEditor/ShapeEditor';
import { Wavefolder } from '../modules/wavefolder/Wavefolder';
import { Zazevedi } from '../modules/zazevedi/Zazevedi';
import { useFaceplate } from './faceplate';

function OpenShapeEditor({ otherwise }: { otherwise?: ReactNode }) {
  const lfo = useFaceplate((faceplate) => faceplate.editedLfo);
  return lfo === null ? otherwise : <ShapeEditor lfo={lfo} />;
}

export const FrontPlate = memo(function FrontPlate() {
  return (
    <div className="front-plate">
      <div className="column">
        <Input />
        <Oscillator />
        <Wavefolder />
        <Envelopes />
      </div>
      <div className="column">
        <OpenShapeEditor otherwise={<Derozozuda />} />
        <Lfos />
        <MotionLanesPanel />
      </div>
      <div className="column">
        <Filters />
        <Zazevedi />
        <Fx />
        <Morph />
      </div>
    </div>
  );
});

const narrow = (...parts: (() => ReactNode)[]) => ({ width: 210, parts });
const wide = (...parts: (() => ReactNode)[]) => ({ width: 340, parts });

/** What the address can ask to see alone. */
export const SINGLE_VIEWS = new Map(
  Object.entries({
    input: narrow(Input),
    oscillator: narrow(Oscillator),
    wavefolder: narrow(Wavefolder),
    envelope: narrow(Envelopes),
    filters: narrow(Filters),
    fx: narrow(Fx),
    morph: narrow(Morph),
    seed: narrow(Zazevedi),
    seedling: narrow(Zazevedi),
    fxbundle: narrow(Fx, Morph, Zazevedi),
    derozozuda: wide(Derozozuda),
    phylloscope: wide(Derozozuda),
    sequencer: wide(MotionLanesPanel),
    lfos: wide(Lfos),
    lfoeditor: wide(() => <OpenShapeEditor />, Derozozuda),
  }),
);
