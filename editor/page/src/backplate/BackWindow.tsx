import { classes } from '../controls/classes';
import { Segments } from '../controls/Segments';
import { SLOT_COUNT } from '../params';
import type { Oscillator } from '../sound/routes';
import type { Cable } from '../state';
import { tinted } from '../theme/colours';
import { range } from '../util/numbers';
import { setBay, useBay } from './bay';
import { CableRow, RouteLine } from './CableRow';
import { colourOf } from './colours';
import { WINDOW } from './jacks';
import type { Normal } from './patching';

const LISTS = ['cables', 'normals'] as const;

interface BackWindowProps {
  cables: readonly Cable[];
  normals: readonly Normal[];
  oscillator: Oscillator;
}

/** The list of cables, or of the routes that need none. */
export function BackWindow({ cables, normals, oscillator }: BackWindowProps) {
  const list = useBay((bay) => bay.list);
  return (
    <section className="back-window screen" style={WINDOW} aria-label="Routes">
      <header className="row spread">
        <Segments
          label="List"
          look="tabs"
          tip="plate.side"
          options={LISTS}
          chosen={LISTS.indexOf(list)}
          onChoose={(index) => setBay({ list: LISTS[index] })}
        />
        <span className="value">{list === 'cables' ? `${cables.length} of ${SLOT_COUNT}` : normals.length}</span>
      </header>
      {list === 'cables' ? (
        <>
          {cables.map((cable) => (
            <CableRow key={cable.slot} cable={cable} oscillator={oscillator} />
          ))}
          {range(SLOT_COUNT - cables.length).map((index) => (
            <div key={index} className="cable-row is-free">
              <div className="span-bar" />
            </div>
          ))}
        </>
      ) : (
        normals.map(({ source, name, text, sounds }) => (
          <div key={source} className={classes('normal-row', !sounds && 'is-silent')} style={tinted(colourOf(source))}>
            <RouteLine source={source} target={name} text={sounds ? text : 'silent'} />
          </div>
        ))
      )}
    </section>
  );
}
