import { ValueWord } from '../../controls/Bar';
import { ListWord } from '../../controls/ListWord';
import { ParamSegments, ParamWord, useSteppedParam } from '../../controls/parameter';
import { EXPR_TARGETS } from '../../params';
import { setPlain, useChoice } from '../../state';

const DEPTH_STEP = 0.05;

function Gesture({ name, gesture, tip }: { name: string; gesture: 'pressure' | 'slide'; tip: string }) {
  const target = `${gesture}Target` as const;
  return (
    <>
      <span className="label" data-tip={tip}>
        {name}
      </span>
      <ListWord
        label={`${name} target`}
        tip={tip}
        options={EXPR_TARGETS}
        columns={2}
        chosen={useChoice(target)}
        onChoose={(index) => setPlain(target, index)}
      />
      <ValueWord {...useSteppedParam(`${gesture}Depth`, `${tip}.depth`, DEPTH_STEP)} />
    </>
  );
}

export function MpeScreen() {
  return (
    <div className="mpe-screen">
      <div className="mpe-switch">
        <span className="label" data-tip="mpe.on">
          MPE
        </span>
        <ParamSegments param="expression" tip="mpe.on" options={['OFF', 'ON']} />
      </div>
      <span className="label" data-tip="mpe.bend">
        Bend
      </span>
      <ParamWord look="chip" param="exprBendUnits" tip="mpe.units" words={['KEYS', 'SEMITONES']} />
      <ValueWord {...useSteppedParam('exprBendRange', 'mpe.bend')} />
      <Gesture name="Press" gesture="pressure" tip="mpe.press" />
      <Gesture name="Slide" gesture="slide" tip="mpe.slide" />
    </div>
  );
}
