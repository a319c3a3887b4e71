import { percent } from '../../controls/Bar';
import { useGlide } from '../../controls/useGlide';
import { LFO_LINK_RATIOS } from '../../params';
import { PAIR, type PairIndex } from '../../sound/lfo';
import { useChoice, useFeed } from '../../state';
import { tinted } from '../../theme/colours';
import { range } from '../../util/numbers';
import { lfoColour } from '../lfos/LfoWave';
import { PHASE_JUMP } from './ShapeCanvas';

function Thread({ lfo, segments, linked }: { lfo: PairIndex; segments: number; linked: boolean }) {
  const reported = useFeed((feed) => (linked ? feed.lfoLinkPosition : feed.lfoPhases[lfo]));
  const position = useGlide(reported, PHASE_JUMP);
  return (
    <div className="weave-thread" style={tinted(lfoColour(lfo))}>
      {range(segments).map((segment) => (
        <span key={segment} className={segment === Math.floor(position * segments) ? 'is-on' : undefined} />
      ))}
      {position >= 0 && <i style={{ left: percent(position) }} />}
    </div>
  );
}

/** How the two cycles line up. At a ratio a:b, LFO 2 runs a cycles while LFO 1 runs b. */
export function Weave() {
  const linked = useChoice('lfoPairMode') === 1;
  const cycles = (LFO_LINK_RATIOS[useChoice('lfoLinkRatio')] ?? '1:1').split(':').map(Number).reverse();
  return (
    <div className="weave" data-tip="lfo.editor.weave">
      {PAIR.flatMap((lfo) => [
        <span key={`name ${lfo}`} className="label">
          LFO {lfo + 1}
        </span>,
        <Thread key={lfo} lfo={lfo} linked={linked} segments={linked ? cycles[lfo]! : 1} />,
      ])}
    </div>
  );
}
