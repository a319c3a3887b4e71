import { DepthDial } from '../../controls/Depth';
import { Knob } from '../../controls/Knob';
import { Module } from '../../controls/Module';
import { keyedOrClicked } from '../../controls/pointer';
import { ParamSegments, ParamWord } from '../../controls/parameter';
import { Lock, Word } from '../../controls/Word';
import { FILTER_MODES } from '../../params';
import { PAIR, type PairIndex } from '../../sound/lfo';
import { setFilterKnob, setPlain, useChoice, useSound } from '../../state';
import { Gate } from './Gate';
import './filters.css';

const MODE_OPTIONS = FILTER_MODES.map((text) => ({ text, tip: `filter.${text.toLowerCase()}` }));

function Filter({ index }: { index: PairIndex }) {
  const letter = index === 0 ? 'A' : 'B';
  const locked = useChoice(`filterLock${letter}`) === 1;
  const knob = useSound(({ filterKnobs }) => filterKnobs[index]);
  const door = (
    <Word
      className="knob-door"
      tip={`filter.${knob}`}
      onClick={(event) =>
        keyedOrClicked(event, event.currentTarget, () => setFilterKnob(index, knob === 'sat' ? 'drive' : 'sat'))
      }
    >
      {knob}
    </Word>
  );
  const saturation = index === 0 ? 'filterSat' : 'filterSatB';
  return (
    <div className="filter" role="group" aria-label={`Filter ${letter}`}>
      <div className="filter-head">
        <span className="title">{letter}</span>
        <ParamSegments param={`filterMode${letter}`} options={MODE_OPTIONS} />
        <ParamWord look="chip" param={`filterType${letter}`} tip="filter.type" words={['SVF', 'Ladder']} />
      </div>
      <div className="knobs">
        <Knob
          param={`cutoff${letter}`}
          tip="filter.cut"
          size="large"
          layout="beside"
          words={
            <Lock
              label={`Filter ${letter} lock`}
              tip="filter.lock"
              locked={locked}
              onChange={(lock) => setPlain(`filterLock${letter}`, Number(lock))}
            />
          }
        >
          <DepthDial param={`cutoff${letter}`} />
        </Knob>
        <Knob param={`resonance${letter}`} tip="filter.res" />
        <Knob param={knob === 'sat' ? saturation : `drive${letter}`} tip={`filter.${knob}`} name={door} />
        <Knob param={`keyTrack${letter}`} tip="filter.key" />
      </div>
    </div>
  );
}

export function Filters() {
  return (
    <Module title="Zuruz VCF/LPG" tint="filter" className="filters">
      {PAIR.map((index) => (
        <Filter key={index} index={index} />
      ))}
      <Gate />
    </Module>
  );
}
