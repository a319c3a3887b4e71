import { type FocusEvent, type PointerEvent, useEffect, useMemo } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { isTextEntry } from '../bridge';
import { Icon } from '../controls/Icon';
import { Module } from '../controls/Module';
import { fractionIn } from '../controls/pointer';
import { SLOT_COUNT, slotAmountTarget } from '../params';
import { oscillatorOf } from '../sound/routes';
import { EMPTY_SLOT } from '../sound/slots';
import { useCables, useSound, useView } from '../state';
import { range } from '../util/numbers';
import { BackWindow } from './BackWindow';
import { endDrag, setBay, unplug, useBay } from './bay';
import { BayJack } from './BayJack';
import { Cables } from './Cables';
import { Engraving } from './Engraving';
import { depthJackAt, isReachable, jackName, PLATE, type Stage, stagesFor } from './jacks';
import { type Normal, normalRoutes } from './patching';
import { GateWord, Switches } from './Switches';
import './backplate.css';

const ARROWED = ['input', 'oscillator', 'wavefolder', 'filter'];

function StageFrame({ stage: { tint, title, box, rule } }: { stage: Stage }) {
  return (
    <div className="stage" style={box}>
      <Module title={title} tint={tint} action={tint === 'filter' && <GateWord />}>
        {rule !== undefined && <hr style={{ top: rule }} />}
        <Engraving stage={tint} width={box.width - 32} />
      </Module>
      {ARROWED.includes(tint) && <Icon name="arrow" size={10} />}
    </div>
  );
}

/** Compared as text, so that only a change of the routes renders the plate again. */
function useNormals(): readonly Normal[] {
  const text = useSound((sound) => JSON.stringify(normalRoutes(sound)));
  return useMemo(() => JSON.parse(text) as Normal[], [text]);
}

function useDeleteKey() {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const { selected } = useBay.getState();
      if (event.defaultPrevented || isTextEntry(event.target) || selected === null) return;
      if (event.key === 'Delete' || event.key === 'Backspace') unplug(selected);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}

function PatchBay() {
  const oscillator = useSound(useShallow(({ values }) => oscillatorOf(values)));
  const cables = useCables();
  const normals = useNormals();
  const list = useBay((bay) => bay.list);
  const budgetNotice = useBay((bay) => bay.budgetNotice);
  const stages = useMemo(() => stagesFor(oscillator.oscType), [oscillator.oscType]);
  useDeleteKey();
  useEffect(() => endDrag, []);

  const slots = range(SLOT_COUNT).map((slot) => cables.find((cable) => cable.slot === slot) ?? EMPTY_SLOT);
  const depthJacks = cables.flatMap(({ slot }, row) => {
    const target = slotAmountTarget(slot);
    return list === 'cables' && isReachable(target, { ...oscillator, slots, expression: true })
      ? [depthJackAt(target, row)]
      : [];
  });
  const jacks = [...stages.flatMap((stage) => stage.jacks), ...depthJacks];

  const followPointer = (event: PointerEvent) => {
    const at = fractionIn(event.currentTarget, event);
    const [x, y] = [at.x * PLATE.width, at.y * PLATE.height];
    const under = stages.find(
      ({ box }) => x >= box.left && x <= box.left + box.width && y >= box.top && y <= box.top + box.height,
    );
    if ((under?.tint ?? null) !== useBay.getState().stage) setBay({ stage: under?.tint ?? null });
  };
  const followFocus = ({ target }: FocusEvent<HTMLElement>) => {
    const stage = jacks.find(({ jack }) => jackName(jack) === target.dataset.jack)?.stage;
    if (stage) setBay({ stage });
  };

  return (
    <div
      className="backplate"
      style={PLATE}
      onPointerDownCapture={() => setBay({ budgetNotice: false })}
      onPointerMove={followPointer}
      onPointerLeave={() => setBay({ stage: null })}
      onFocus={followFocus}
    >
      <Switches />
      {stages.map((stage) => (
        <StageFrame key={stage.tint} stage={stage} />
      ))}
      <BackWindow cables={cables} normals={normals} oscillator={oscillator} />
      {jacks.map((placed) => (
        <BayJack key={jackName(placed.jack)} {...{ placed, jacks, oscillator, normals }} />
      ))}
      <Cables cables={cables} jacks={jacks} oscillator={oscillator} />
      {budgetNotice && (
        <p className="bay-notice value" role="alert">
          all sixteen cables are in use, pull one out to patch another
        </p>
      )}
    </div>
  );
}

/** Nothing of the back exists while the front is shown, so it costs nothing then. */
export function BackPlate() {
  return useView(({ plateSide }) => plateSide === 'back') && <PatchBay />;
}
