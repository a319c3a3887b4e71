import { useEffect, useState } from 'react';
import { Readout } from '../../controls/Bar';
import { Module } from '../../controls/Module';
import { ParamWord, useParam, useSteppedParam, VOICE_WORDS } from '../../controls/parameter';
import { Segments } from '../../controls/Segments';
import { Word } from '../../controls/Word';
import { LFO_PATTERNS, PAIR_MODES } from '../../params';
import { editLfoShape } from '../../plate/faceplate';
import { PAIR, type PairIndex } from '../../sound/lfo';
import type { LfoShape } from '../../sound/attachments';
import { checkShapePoints } from '../../sound/shapePoints';
import {
  getSound,
  lfoShapeNow,
  listShapes,
  sendShapeEdit,
  soundLoads,
  useChoice,
  useLfoShape,
  useSound,
} from '../../state';
import { tinted } from '../../theme/colours';
import { signed } from '../../util/numbers';
import { lfoColour } from '../lfos/LfoWave';
import { NameSheet } from './NameSheet';
import { type Gesture, ShapeCanvas } from './ShapeCanvas';
import { DrawTab, UserTab } from './tabs';
import { fittedPattern, nextStartingShape, type Points } from './shapes';
import { Weave } from './Weave';
import './shapeEditor.css';

const TABS = ['Draw', 'User'];
const FIRST_GRID = 16;

/** An LFO's stored points, drawn or not, or else its pattern as points. */
function shownShape(shape: LfoShape | null, pattern: number) {
  const drawn = shape?.drawn ?? false;
  const name = shape?.drawn ? shape.name : '';
  return {
    drawn,
    name,
    points: shape?.points ?? fittedPattern(pattern),
    title: drawn ? name || 'drawn' : LFO_PATTERNS[pattern]!,
  };
}

const useShownShape = (lfo: PairIndex) =>
  shownShape(
    useLfoShape(lfo),
    useSound(({ lfos }) => lfos[lfo].pattern),
  );

function Legend({ lfo }: { lfo: PairIndex }) {
  const tip = 'lfo.editor.weave';
  const linked = useChoice('lfoPairMode') === 1;
  const ratio = useSteppedParam('lfoLinkRatio', 'lfo.link');
  return (
    <div className="shape-legend">
      {linked && lfo === 1 ? (
        <Readout name="RATIO" {...ratio} />
      ) : (
        <div data-tip="lfo.voice">
          <span className="label">VOICES</span>
          <ParamWord look="chip" param={lfo === 0 ? 'lfo1Voice' : 'lfo2Voice'} tip="lfo.voice" words={VOICE_WORDS} />
        </div>
      )}
      <div data-tip={tip}>
        <span className="label">PAIR</span>
        <ParamWord look="chip" param="lfoPairMode" tip={tip} words={PAIR_MODES} on={linked} />
      </div>
      <Readout name="BEND" {...useParam('lfoBend', tip)} />
    </div>
  );
}

function PointReadout({ points, selected }: { points: Points; selected: number }) {
  const [x, y, curve] = points[selected]!;
  const fields = {
    Pt: `${selected + 1}/${points.length}`,
    X: `${Math.round(x * 360)}°`,
    Y: `${Math.round(y * 100)}%`,
    Curve: signed(Math.round(curve * 100)),
  };
  return (
    <div className="shape-readout" data-tip="lfo.editor.canvas">
      {Object.entries(fields).map(([name, text]) => (
        <span key={name} className="row baseline">
          <span className="label">{name}</span>
          <span className="value">{text}</span>
        </span>
      ))}
    </div>
  );
}

interface BenchProps {
  lfo: PairIndex;
  grid: number;
  tab: number;
  onGrid(grid: number): void;
  onTab(tab: number): void;
}

/** The editor for one LFO. Everything that it remembers is forgotten when the other LFO is chosen. */
function Bench({ lfo, grid, tab, onGrid, onTab }: BenchProps) {
  const shape = useShownShape(lfo);
  const other = useShownShape(lfo === 0 ? 1 : 0);
  // A drag's points are shown until it ends, or until a sound loads, which brings its own shape.
  const loads = useSound(() => soundLoads());
  const [preview, setPreview] = useState<{ points: Points; loads: number } | null>(null);
  const [selection, setSelection] = useState(0);
  const [start, setStart] = useState<string | null>(null);
  const [sheet, setSheet] = useState<'save' | 'rename' | null>(null);
  const points = (preview?.loads === loads && preview.points) || shape.points;
  const selected = Math.min(selection, points.length - 1);

  const send = (edited: Points, gesture: Gesture, name = shape.name) => {
    setPreview(gesture === 'end' ? null : { points: edited, loads: soundLoads() });
    sendShapeEdit(lfo, { drawn: true, name, points: edited }, gesture);
  };
  const replace = (replacement: Points) => {
    if (checkShapePoints(replacement)) return;
    setSelection(0);
    send(replacement, 'end');
  };
  const stepStart = (direction: number) => {
    const next = nextStartingShape(start ?? shape.title, direction);
    setStart(next.name);
    replace(next.points);
  };

  const action = (
    <>
      <Segments
        look="tabs"
        label="LFO to edit"
        tip="lfo.editor.tabs"
        options={['LFO 1', 'LFO 2']}
        chosen={lfo}
        onChoose={(index) => editLfoShape(PAIR[index]!)}
      />
      <span className="row shape-actions">
        <Word look="chip" tip="lfo.editor.save" onClick={() => setSheet('save')}>
          SAVE
        </Word>
        <Word look="chip" tip="lfo.editor.close" onClick={() => editLfoShape(null)}>
          CLOSE
        </Word>
      </span>
    </>
  );
  return (
    <Module title={`LFO ${lfo + 1} SHAPE`} tint="lfo" className="shape-editor" action={action}>
      <div className="shape-bench" style={tinted(lfoColour(lfo))}>
        <Legend lfo={lfo} />
        <ShapeCanvas
          {...{ lfo, points, selected, grid }}
          otherPoints={other.points}
          onSelect={setSelection}
          onEdit={send}
          heldShape={() => shownShape(lfoShapeNow(lfo), getSound().lfos[lfo].pattern)}
        />
        <div className="shape-tabs">
          <Segments label="Tab" tip="lfo.editor.tabs" options={TABS} chosen={tab} onChoose={onTab} />
          {tab === 0 ? (
            <DrawTab
              {...{ points, grid, onGrid }}
              start={start ?? shape.title}
              onStart={stepStart}
              onReplace={replace}
            />
          ) : (
            <UserTab
              lfo={lfo}
              current={shape.name}
              onLoad={() => (setSelection(0), setStart(null))}
              onRename={() => setSheet('rename')}
            />
          )}
        </div>
        <Weave />
        {sheet ? (
          <NameSheet
            key={sheet}
            lfo={lfo}
            mode={sheet}
            shape={shape}
            onInstall={(name) => send(points, 'end', name)}
            onClose={() => setSheet(null)}
          />
        ) : (
          <PointReadout points={points} selected={selected} />
        )}
      </div>
    </Module>
  );
}

export function ShapeEditor({ lfo }: { lfo: PairIndex }) {
  const [grid, setGrid] = useState(FIRST_GRID);
  const [tab, setTab] = useState(0);
  useEffect(() => void listShapes(), []);
  return <Bench key={lfo} lfo={lfo} grid={grid} tab={tab} onGrid={setGrid} onTab={setTab} />;
}
