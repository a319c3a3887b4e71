import { DepthDial, KnobRow } from '../../controls/Depth';
import { Knob } from '../../controls/Knob';
import { Module } from '../../controls/Module';
import { keyedOrClicked } from '../../controls/pointer';
import { Word } from '../../controls/Word';
import { FOLD_TYPES, plainOf } from '../../params';
import { setPlain, useChoice, useSound } from '../../state';
import './wavefolder.css';

const SCALE = FOLD_TYPES.indexOf('Scale');
const CURVE_MARKS = [0, 0.5, 1].map((position) => ({ position }));

/** Names the curve that the type knob is nearest to, and switches to the Scale model and back. */
function TypeWord() {
  const scale = useChoice('foldType') === SCALE;
  const curve = useSound(({ values }) => Math.round(plainOf(values, 'foldChar') * 2));
  return (
    <>
      <span className="label" data-tip="fold.character">
        Type
      </span>
      <Word
        look="chip"
        className="fold-type"
        tip="fold.character"
        on={scale}
        onClick={(event) =>
          keyedOrClicked(event, event.currentTarget, () => setPlain('foldType', scale ? curve : SCALE))
        }
      >
        {FOLD_TYPES[scale ? SCALE : curve]}
      </Word>
    </>
  );
}

export function Wavefolder() {
  return (
    <Module title="Wavefolder" tint="wavefolder" className="wavefolder" action={<TypeWord />}>
      <KnobRow param="fold" tip="fold.amount" />
      <KnobRow param="foldBias" tip="fold.bias" />
      <Knob param="foldChar" tip="fold.type" name="Type" marks={CURVE_MARKS}>
        <DepthDial param="foldChar" />
      </Knob>
    </Module>
  );
}
