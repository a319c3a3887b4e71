import { useState } from 'react';
import { ValueWord } from '../../controls/Bar';
import { classes } from '../../controls/classes';
import { Segments } from '../../controls/Segments';
import { Word } from '../../controls/Word';
import { noteName } from '../motion/timing';

const PAD_COUNT = 24;
const BASE_KEY = 36;
const TIP = 'module.input';

interface Pad {
  readonly level: number;
  /** 0 is left, 1 is right. */
  readonly pan: number;
}

const NEW_PAD: Pad = { level: 1, pan: 0.5 };

function panText(pan: number): string {
  const amount = Math.round((pan - 0.5) * 200);
  return amount === 0 ? 'C' : `${amount < 0 ? 'L' : 'R'}${Math.abs(amount)}`;
}

/** The kit pads. They live on the page alone: nothing here reaches the plug-in. */
export function KitScreen({ hidden }: { hidden: boolean }) {
  const [on, setOn] = useState(0);
  const [pads, setPads] = useState(() => Array<Pad | null>(PAD_COUNT).fill(null));
  const [armed, setArmed] = useState(-1);
  if (hidden) return null;

  const armedPad = pads[armed];
  const setPad = (index: number, pad: Pad | null) => setPads(pads.with(index, pad));
  const field = (name: keyof Pad, text: string) =>
    armedPad && (
      <div className="row spread">
        <span className="label">{name}</span>
        <ValueWord
          label={`Pad ${name}`}
          tip={TIP}
          value={armedPad[name]}
          text={text}
          onChange={(value) => setPad(armed, { ...armedPad, [name]: value })}
          onReset={() => setPad(armed, { ...armedPad, [name]: NEW_PAD[name] })}
        />
      </div>
    );

  return (
    <div className="kit-screen">
      <div className="kit-pads">
        {pads.map((pad, index) => (
          <Word
            key={index}
            look="chip"
            className={classes(!pad && 'is-empty')}
            aria-label={`Pad ${index + 1}`}
            tip={TIP}
            on={pad !== null && index === armed}
            onClick={() => (pad ? setArmed(index) : setPad(index, NEW_PAD))}
            onDoubleClick={() => setPad(index, null)}
          >
            {pad && noteName(BASE_KEY + index)}
          </Word>
        ))}
      </div>
      <div className="kit-settings">
        <Segments label="Kit" tip={TIP} options={['OFF', 'ON']} chosen={on} onChoose={setOn} />
        {armedPad && field('level', `${Math.round(armedPad.level * 100)}%`)}
        {armedPad && field('pan', panText(armedPad.pan))}
      </div>
    </div>
  );
}
