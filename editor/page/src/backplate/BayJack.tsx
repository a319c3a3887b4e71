import { Icon } from '../controls/Icon';
import { Jack } from '../controls/Jack';
import { classes } from '../controls/classes';
import { declineFocus } from '../controls/pointer';
import { MORPH_TARGET, STEP_OFF_BELOW } from '../sound/lane';
import type { PairIndex } from '../sound/lfo';
import { type Oscillator, stepOfSource } from '../sound/routes';
import { useFeed, useSound } from '../state';
import { tinted } from '../theme/colours';
import { keyOnGrip, pressGrip, useBay } from './bay';
import { colourOf } from './colours';
import { isReachable, jackLabel, jackName, jackTip, jackWord, type PlacedJack } from './jacks';
import type { Normal } from './patching';

function StepLevel({ lane, step }: { lane: PairIndex; step: number }) {
  const own = useSound(({ lanes }) => lanes[lane].steps[step]);
  const blended = useFeed(({ laneValues }) => laneValues[lane]?.[step]);
  const playing = useFeed(({ modSteps }) => modSteps[lane] === step);
  if (own === undefined) return null;
  const level = blended ?? own;
  return (
    <span className={classes('step-level', playing && 'is-playing', level < STEP_OFF_BELOW && 'is-resting')}>
      <i style={{ width: `${level * 100}%` }} />
    </span>
  );
}

function MorphMark() {
  const drivesMorph = useSound(({ lanes }) => lanes[1].enabled && lanes[1].target === MORPH_TARGET);
  return (
    drivesMorph && (
      <span className="label morph-mark">
        <Icon name="arrow" size={6} />
        MORPH
      </span>
    )
  );
}

interface BayJackProps {
  placed: PlacedJack;
  jacks: readonly PlacedJack[];
  oscillator: Oscillator;
  normals: readonly Normal[];
}

/** A jack with its word and whatever it has to show beside it. */
export function BayJack({ placed, jacks, oscillator, normals }: BayJackProps) {
  const { jack, x, y, stage } = placed;
  const name = jackName(jack);
  const offered = useBay(({ drag }) => drag?.lit.includes(name));
  const colour = jack.kind === 'out' ? colourOf(jack.source) : undefined;
  const step = jack.kind === 'out' ? stepOfSource(jack.source) : undefined;
  const unheard = jack.kind === 'in' && stage && !isReachable(jack.target, { ...oscillator, expression: true });
  const normalled = normals.filter((normal) => jack.kind === 'in' && normal.sounds && normal.target === jack.target);

  return (
    <div
      className={classes('bay-jack', !stage && 'is-depth', (unheard || offered === false) && 'is-idle')}
      data-tint={stage}
      style={{ left: x, top: y, ...(colour && tinted(colour)) }}
    >
      {stage && <span className="label">{jackWord(jack, oscillator)}</span>}
      <Jack
        kind={jack.kind}
        label={jackLabel(jack, oscillator)}
        tip={jackTip(jack)}
        lit={offered}
        data-jack={name}
        data-keeps-keys
        onMouseDown={declineFocus}
        onPointerDown={(event) => pressGrip(event, { jack }, jacks)}
        onKeyDown={(event) => keyOnGrip(event, { jack }, jacks)}
      />
      {step && <StepLevel {...step} />}
      {jack.kind === 'out' && jack.source === 'motion 2' && <MorphMark />}
      {normalled.map(({ source }, index) => (
        <i key={source} className="normal-dot" style={{ ...tinted(colourOf(source)), top: -7 + 5 * index }} />
      ))}
    </div>
  );
}
