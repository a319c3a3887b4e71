import { keyedOrClicked } from '../controls/pointer';
import { Segments } from '../controls/Segments';
import { Word } from '../controls/Word';
import type { ControlKey } from '../params';
import { CABLE_VIEWS } from '../sound/uiState';
import { setCableView, setPlain, useChoice, useView } from '../state';

const PLACES = ['before filters', 'after filters'];
const GATE_SOURCES = 3;

function OrderSwitch({ word, control, options }: { word: string; control: ControlKey; options: string[] }) {
  return (
    <div className="row">
      <span className="label">{word}</span>
      <Segments
        label={word}
        tip="back.order"
        options={options}
        chosen={useChoice(control)}
        onChoose={(index) => setPlain(control, index)}
      />
    </div>
  );
}

/** The strip above the jacks: the order of the signal path, which cables are drawn, and the maker's stamp. */
export function Switches() {
  const view = useView(({ cableView }) => cableView);
  return (
    <div className="back-switches">
      <div className="row spread" data-tint="filter">
        <OrderSwitch word="noise" control="noisePlace" options={PLACES} />
        <OrderSwitch word="fold" control="foldPlace" options={PLACES} />
        <OrderSwitch word="filters" control="filterRoute" options={['in series', 'in parallel']} />
      </div>
      <div className="row spread">
        <div className="row">
          <span className="label">show</span>
          <Segments
            label="Cable view"
            tip="plate.side"
            options={CABLE_VIEWS}
            chosen={CABLE_VIEWS.indexOf(view)}
            onChoose={(index) => setCableView(CABLE_VIEWS[index]!)}
          />
        </div>
        <span className="back-stamp">
          virela <span className="label">1.1</span>
        </span>
      </div>
    </div>
  );
}

/** The envelope that opens the low-pass gate. */
export function GateWord() {
  const source = useChoice('lpgSource');
  return (
    <Word
      look="chip"
      tip="back.gate"
      onClick={(event) =>
        keyedOrClicked(event, event.currentTarget, () => setPlain('lpgSource', (source + 1) % GATE_SOURCES))
      }
    >
      gate env {source + 1}
    </Word>
  );
}
