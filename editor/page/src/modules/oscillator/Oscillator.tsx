import { Module } from '../../controls/Module';
import { ParamSegments } from '../../controls/parameter';
import { IconWord } from '../../controls/Word';
import { OSC_TYPES } from '../../params';
import { showScope, useFaceplate } from '../../plate/faceplate';
import { QUERY } from '../../plate/query';
import { useChoice } from '../../state';
import { AnalogFace } from './AnalogFace';
import { ComplexFace } from './ComplexFace';
import { GranularFace } from './GranularFace';
import './oscillator.css';

const FACES = [ComplexFace, AnalogFace, GranularFace];
const GRANULAR = OSC_TYPES.indexOf('Granular');

export function Oscillator() {
  const type = useChoice('oscType');
  const gardenShown = useFaceplate(({ scopeMode, editedLfo }) => scopeMode === 'garden' && editedLfo === null);
  const Face = FACES[type] ?? ComplexFace;
  // A sound that is granular already must show what it is.
  const types = QUERY.osc === GRANULAR || type === GRANULAR ? OSC_TYPES : OSC_TYPES.slice(0, GRANULAR);
  const action = (
    <>
      <ParamSegments
        param="oscType"
        look="tabs"
        className={`osc-types-${types.length}`}
        tip="module.oscillator"
        options={types}
      />
      <IconWord
        icon="leaf"
        label="Garden"
        tip="garden.toggle"
        on={gardenShown}
        onClick={() => showScope(gardenShown ? 'grid' : 'garden')}
      />
    </>
  );
  return (
    <Module title="Tavro Oscillator" tint="oscillator" className="oscillator" action={action}>
      <Face />
    </Module>
  );
}
