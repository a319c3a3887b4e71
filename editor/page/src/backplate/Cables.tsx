import { useEffect, useState } from 'react';
import { classes } from '../controls/classes';
import { declineFocus, type Point } from '../controls/pointer';
import { type Oscillator, sourceName, targetName } from '../sound/routes';
import { type Cable, useView } from '../state';
import { tinted } from '../theme/colours';
import { lerp } from '../util/numbers';
import { keyOnGrip, placeOf, pressGrip, useBay } from './bay';
import { colourOf } from './colours';
import { along, type CableEnd, cablePath, PLUG_LENGTH, plugAt } from './hang';
import { input, output, PLATE, type PlacedJack } from './jacks';
import { fixedEnd } from './patching';

interface CordProps {
  from: CableEnd;
  to: CableEnd;
  colour: string;
  slack?: number;
  className?: string;
}

function Cord({ from, to, colour, slack, className }: CordProps) {
  const path = cablePath(from, to, slack);
  return (
    <g className={classes('cord', className)} style={tinted(colour)}>
      <path className="cord-shadow" d={path} />
      <path className="cord-edge" d={path} />
      <path className="cord-body" d={path} />
      <path className="cord-shine" d={path} />
      {[from, to].map(({ x, y, angle }, index) => (
        <g key={index} transform={`translate(${x} ${y}) rotate(${-angle})`}>
          <path className="plug-boot" d={`M-3.2 2 -2.4 ${PLUG_LENGTH}h4.8L3.2 2z`} />
          <path className="plug-ribs" d="M-2.2 9h4.4M-2.1 11h4.2M-2 13h4" />
          <circle className="plug-head" r={5.6} />
          <circle className="plug-bore" r={2} />
        </g>
      ))}
    </g>
  );
}

function LooseCable({ jacks }: { jacks: readonly PlacedJack[] }) {
  const grip = useBay(({ drag }) => drag?.grip);
  const hand = useBay((bay) => bay.hand);
  const from = grip && placeOf(jacks, fixedEnd(grip));
  if (!grip || !from) return null;
  const source = 'cable' in grip ? grip.cable.source : grip.jack.kind === 'out' ? grip.jack.source : 'none';
  const to = hand ?? { x: from.x + 22, y: from.y + 8 };
  return <Cord className="is-loose" from={plugAt(from, to)} to={plugAt(to, from)} colour={colourOf(source)} />;
}

/** The loose end swings down until it hangs below the end that was still plugged in. */
function FallingCable({ from, hand, colour }: { from: Point; hand: Point; colour: string }) {
  const [seconds, setSeconds] = useState(0);
  useEffect(() => {
    const began = performance.now();
    let frame = requestAnimationFrame(function fall() {
      setSeconds((performance.now() - began) / 1000);
      frame = requestAnimationFrame(fall);
    });
    return () => cancelAnimationFrame(frame);
  }, []);
  const to = { x: lerp(hand.x, from.x, Math.min(1, seconds * seconds * 2)), y: hand.y + 900 * seconds * seconds };
  return <Cord className="is-falling" from={plugAt(from, hand)} to={plugAt(to, from)} colour={colour} />;
}

interface CablesProps {
  cables: readonly Cable[];
  jacks: readonly PlacedJack[];
  oscillator: Oscillator;
}

/** The cables over the plate, and a grip on each of their plugs. */
export function Cables({ cables, jacks, oscillator }: CablesProps) {
  const view = useView(({ cableView }) => cableView);
  const stage = useBay((bay) => (view === 'one' ? bay.stage : null));
  const lifted = useBay(({ drag }) => (drag && 'cable' in drag.grip ? drag.grip.cable.slot : null));
  const selected = useBay((bay) => bay.selected);
  const falling = useBay((bay) => bay.falling);

  const plugsIn = new Map<PlacedJack, number>();
  const nextPlug = (at: PlacedJack, toward: Point) => {
    const stacked = plugsIn.get(at) ?? 0;
    plugsIn.set(at, stacked + 1);
    return plugAt(at, toward, stacked);
  };
  const hung = cables.flatMap((cable) => {
    const [from, to] = [placeOf(jacks, output(cable.source)), placeOf(jacks, input(cable.target))];
    if (!from || !to || !cable.sounds) return [];
    const ends = { out: nextPlug(from, to), in: nextPlug(to, from) };
    const touchesStage = from.stage === stage || to.stage === stage;
    // A lifted cable keeps its grips, because the drag is running on one of them.
    const shown = view === 'all' || cable.slot === lifted || (view === 'one' && touchesStage);
    return shown ? [{ cable, ends }] : [];
  });

  return (
    <>
      <svg className="cords" width={PLATE.width} height={PLATE.height} aria-hidden>
        {hung
          .filter(({ cable }) => cable.slot !== lifted)
          .map(({ cable, ends }) => (
            <Cord
              key={cable.slot}
              className={classes(cable.slot === selected && 'is-selected')}
              from={ends.out}
              to={ends.in}
              colour={colourOf(cable.source)}
              slack={cable.slot % 5}
            />
          ))}
        <LooseCable jacks={jacks} />
        {falling && <FallingCable key={falling.cable.slot} {...falling} colour={colourOf(falling.cable.source)} />}
      </svg>
      {hung.flatMap(({ cable, ends }) =>
        (['out', 'in'] as const).map((end) => {
          const { x, y } = along(ends[end], PLUG_LENGTH - 2);
          const route = `${sourceName(cable.source)} to ${targetName(cable.target, oscillator)}`;
          return (
            <button
              key={`${cable.slot}${end}`}
              type="button"
              className="plug-grip"
              style={{ left: x, top: y, ...tinted(colourOf(cable.source)) }}
              aria-label={`${end === 'out' ? 'Source' : 'Target'} plug of ${route}`}
              data-tip={end === 'out' ? 'back.out' : 'back.in'}
              data-keeps-keys
              onMouseDown={declineFocus}
              onPointerDown={(event) => pressGrip(event, { cable, end }, jacks)}
              onKeyDown={(event) => keyOnGrip(event, { cable, end }, jacks)}
            />
          );
        }),
      )}
    </>
  );
}
