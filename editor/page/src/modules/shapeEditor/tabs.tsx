import { Stepper } from '../../controls/Stepper';
import { Word } from '../../controls/Word';
import type { PairIndex } from '../../sound/lfo';
import { loadShape, useAttachments } from '../../state';
import { wrap } from '../../util/numbers';
import { GRIDS, type Points, SHAPE_TOOLS } from './shapes';

interface DrawTabProps {
  points: Points;
  start: string;
  grid: number;
  onStart(direction: number): void;
  onGrid(grid: number): void;
  onReplace(points: Points): void;
}

export function DrawTab({ points, start, grid, onStart, onGrid, onReplace }: DrawTabProps) {
  return (
    <>
      <div className="shape-choices">
        <span className="label">Start</span>
        <Stepper label="Starting shape" tip="lfo.editor.start" onStep={onStart}>
          <span className="ellipsis">{start}</span>
        </Stepper>
        <span className="label">Grid</span>
        <Stepper
          label="Grid"
          tip="lfo.editor.grid"
          onStep={(direction) => onGrid(GRIDS[wrap(GRIDS.indexOf(grid) + direction, GRIDS.length)]!)}
        >
          {grid || 'off'}
        </Stepper>
      </div>
      <div className="shape-tools">
        {Object.entries(SHAPE_TOOLS).map(([name, tool]) => (
          <Word
            key={name}
            look="chip"
            tip={`lfo.editor.${name.toLowerCase()}`}
            onClick={() => onReplace(tool(points, grid, Math.random))}
          >
            {name}
          </Word>
        ))}
      </div>
    </>
  );
}

interface UserTabProps {
  lfo: PairIndex;
  current: string;
  onLoad(): void;
  onRename(): void;
}

export function UserTab({ lfo, current, onLoad, onRename }: UserTabProps) {
  const names = useAttachments((attachments) => attachments.shapeNames);
  const tip = 'lfo.editor.library';
  const load = (name: string) => {
    loadShape(lfo, name);
    onLoad();
  };
  return (
    <>
      <div className="row spread label" data-tip={tip}>
        Saved <span>{names.length}</span>
      </div>
      <div className="shape-library screen" data-tip={tip}>
        {names.length === 0 && <p>none yet</p>}
        {names.map((name) => (
          <Word
            key={name}
            tip={tip}
            on={name === current}
            onClick={({ detail }) => detail < 2 && load(name)}
            onDoubleClick={() => name === current && onRename()}
          >
            {name}
          </Word>
        ))}
      </div>
    </>
  );
}
