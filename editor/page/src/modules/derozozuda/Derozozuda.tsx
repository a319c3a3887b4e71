import { useMeasuredSize } from '../../controls/drawing';
import { Module } from '../../controls/Module';
import { Segments } from '../../controls/Segments';
import { Stepper } from '../../controls/Stepper';
import { Word } from '../../controls/Word';
import { type ScopeMode, showScope, useFaceplate } from '../../plate/faceplate';
import { MAX_PICKS, ratioGuide, ratioReadout, ratioSet } from '../../sound/scale';
import {
  clearPicks,
  movePicks,
  pickAtRandom,
  pickByCharacter,
  stepTuning,
  togglePick,
  usePlain,
  useSound,
  useTuning,
} from '../../state';
import { pitchColour, tinted } from '../../theme/colours';
import { range } from '../../util/numbers';
import { EQUAL_TEMPERAMENT_NAME } from '../input/Input';
import { RatioLock } from '../oscillator/parts';
import { Garden, Grid } from './screens';
import './derozozuda.css';

const SCREENS: { text: string; tip: string; mode: ScopeMode }[] = [
  { text: 'Garden', tip: 'scope.garden', mode: 'garden' },
  { text: 'Grid', tip: 'scope.grid', mode: 'grid' },
  { text: 'Off', tip: 'scope.off', mode: 'off' },
];

function usePicked() {
  const scale = useTuning((tuning) => tuning.scale);
  return {
    scale,
    picked: ratioSet(
      scale,
      useSound((sound) => sound.picks),
    ),
  };
}

function RatioReadout() {
  const { scale, picked } = usePicked();
  const locked = useSound((sound) => sound.ratioLocked);
  return <span className="value">{ratioReadout(usePlain('ratio'), picked.map(ratioGuide), scale.period, locked)}</span>;
}

function Panel() {
  const { name, scaleSize, mtsConnected } = useTuning();
  const { picked } = usePicked();
  return (
    <div className="scope-panel">
      <div>
        <div className="row spread label" data-tip="scope.notes">
          Tuning <span>{scaleSize} notes</span>
        </div>
        <Stepper
          label="Tuning"
          tip={mtsConnected ? 'tuning.mts' : 'scope.tuning'}
          backTip="scope.scale.prev"
          forwardTip="scope.scale.next"
          disabled={mtsConnected}
          onStep={stepTuning}
        >
          <span className="ellipsis">{name ?? EQUAL_TEMPERAMENT_NAME}</span>
        </Stepper>
      </div>
      <div>
        <div className="row spread label" data-tip="scope.picks">
          Picks
          <span>
            {picked.length} of {MAX_PICKS}
          </span>
        </div>
        <div className="scope-picks" data-tip="scope.picks">
          {range(MAX_PICKS).map((index) => (
            <span key={index} className="ellipsis" style={picked[index] && tinted(pitchColour(picked[index].ratio))}>
              {picked[index]?.label}
            </span>
          ))}
        </div>
        <div className="row scope-actions">
          <Word look="chip" tip="scope.consonant" onClick={() => pickByCharacter('consonant')}>
            Consonant
          </Word>
          <Word look="chip" tip="scope.dissonant" onClick={() => pickByCharacter('dissonant')}>
            Dissonant
          </Word>
        </div>
        <Stepper
          label="Shift the picks"
          tip="scope.shift"
          backTip="scope.shift.down"
          forwardTip="scope.shift.up"
          onStep={movePicks}
        >
          <span className="label">Shift</span>
        </Stepper>
      </div>
      <div>
        <div className="row spread">
          <span className="row baseline" data-tip="scope.ratio">
            <span className="label">Ratio</span>
            <RatioReadout />
          </span>
          <RatioLock tip="scope.lock" worded />
        </div>
      </div>
    </div>
  );
}

function Screen({ mode }: { mode: ScopeMode }) {
  const entries = useTuning(({ scale }) => scale.entries);
  const picks = useSound((sound) => sound.picks);
  const [size, ref] = useMeasuredSize(267, 126);
  const Degrees = { garden: Garden, grid: Grid, off: null }[mode];
  return (
    <div ref={ref} className="scope-screen screen" role="group" aria-label="Degrees">
      {Degrees && <Degrees entries={entries} picks={picks} size={size} onPick={togglePick} />}
    </div>
  );
}

export function Derozozuda() {
  const mode = useFaceplate((faceplate) => faceplate.scopeMode);
  const onRandom = () => {
    if (mode === 'off') showScope('garden');
    pickAtRandom();
  };
  const action = (
    <>
      <Segments
        look="tabs"
        label="Screen"
        options={SCREENS}
        chosen={SCREENS.findIndex((screen) => screen.mode === mode)}
        onChoose={(index) => showScope(SCREENS[index]!.mode)}
      />
      <span className="row scope-actions">
        <Word look="chip" tip="scope.clear" onClick={clearPicks}>
          Clear
        </Word>
        <Word look="chip" tip="scope.random" onClick={onRandom}>
          Random
        </Word>
      </span>
    </>
  );
  return (
    <Module title="Derozozuda" tint="scope" className="derozozuda" action={action}>
      <Screen mode={mode} />
      <Panel />
    </Module>
  );
}
