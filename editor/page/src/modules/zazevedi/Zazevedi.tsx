import { useShallow } from 'zustand/react/shallow';
import { percent } from '../../controls/Bar';
import { Module } from '../../controls/Module';
import { declineFocus } from '../../controls/pointer';
import { LFO_PATTERNS } from '../../params';
import { isRollSkipped, ROLL_KEYS, type RollGroup } from '../../sound/rolls';
import type { Sound } from '../../sound/sound';
import { isClickAcrossLoad, roll, useSound } from '../../state';
import type { Tint } from '../../theme/themes';
import './zazevedi.css';

interface Bed {
  group: RollGroup;
  name: string;
  tip: string;
  tint: Tint;
  /** Its share of the width. */
  weight: number;
}

const BEDS: Bed[] = [
  { group: 'oscillator', name: 'Osc', tip: 'seed.osc', tint: 'oscillator', weight: 6 },
  { group: 'wavefolder', name: 'Fold', tip: 'seed.fold', tint: 'wavefolder', weight: 6 },
  { group: 'envelopes', name: 'Env', tip: 'seed.env', tint: 'envelope', weight: 9 },
  { group: 'lfos', name: 'LFO', tip: 'seed.lfo', tint: 'lfo', weight: 7 },
  { group: 'motion', name: 'Motion', tip: 'seed.seq', tint: 'sequencer', weight: 13 },
  { group: 'filters', name: 'Filter', tip: 'seed.flt', tint: 'filter', weight: 9 },
];

/** The values that a roll of the group replaces, each 0..1. */
function levelsOf(group: RollGroup, { values, lfos, lanes }: Sound): number[] {
  if (group === 'lfos')
    return lfos.flatMap(({ rate, pattern, phase }) => [rate, pattern / (LFO_PATTERNS.length - 1), phase]);
  if (group === 'motion') return lanes.flatMap(({ steps }) => steps);
  return ROLL_KEYS[group].map((key) => values[key]);
}

const skippedOf = (group: RollGroup, { values, ratioLocked }: Sound): boolean[] =>
  group === 'lfos' || group === 'motion' ? [] : ROLL_KEYS[group].map((key) => isRollSkipped(key, values, ratioLocked));

function SeedBed({ group, name, tip, tint, weight }: Bed) {
  const levels = useSound(useShallow((sound) => levelsOf(group, sound)));
  const skipped = useSound(useShallow((sound) => skippedOf(group, sound)));
  return (
    <button
      type="button"
      className="seed-bed"
      style={{ flexGrow: weight }}
      data-tint={tint}
      data-tip={tip}
      aria-label={`Roll ${group}`}
      onMouseDown={declineFocus}
      onClick={(event) => isClickAcrossLoad(event) || roll(group, event.shiftKey)}
    >
      <span className="seed-stems">
        {levels.map((level, index) => (
          <i key={index} className={skipped[index] ? 'is-skipped' : undefined} style={{ height: percent(level) }} />
        ))}
      </span>
      <span className="label">{name}</span>
    </button>
  );
}

export function Zazevedi() {
  return (
    <Module title="Zazevedi" tint="seedling" className="zazevedi">
      <div className="seed-field screen">
        {BEDS.map((bed) => (
          <SeedBed key={bed.group} {...bed} />
        ))}
      </div>
    </Module>
  );
}
