import { useEffect, useState } from 'react';
import { Popover } from '../controls/Popover';
import helpSource from './help.txt?raw';
import { helpSpans, parseHelp } from './helpText';
import './help.css';

const HELP = parseHelp(helpSource);

/** After a tip was shown, the next one comes at once for this long. */
const WARM_MS = 300;

function tipDelayMs(): number {
  const delay = getComputedStyle(document.documentElement).getPropertyValue('--tip-delay').trim();
  return parseFloat(delay) * (delay.endsWith('ms') ? 1 : 1000);
}

/** The element whose help is due: the one that the pointer or the focus has rested on. */
function useHelpTarget(firstKey: string | undefined): Element | null {
  const [shown, setShown] = useState<Element | null>(null);

  useEffect(() => {
    const listening = new AbortController();
    let target: Element | null = null;
    let warmUntil = 0;
    let timer: number | undefined;

    const show = () => {
      setShown(target);
      warmUntil = Infinity;
    };
    const hide = () => {
      clearTimeout(timer);
      setShown(null);
      warmUntil = Math.min(warmUntil, performance.now() + WARM_MS);
    };
    const aimAt = (element: EventTarget | null | undefined) => {
      const next = element instanceof Element ? element.closest('[data-tip]') : null;
      if (next === target) return;
      hide();
      target = next;
      if (target) timer = window.setTimeout(show, performance.now() < warmUntil ? 0 : tipDelayMs());
    };

    const options = { signal: listening.signal, capture: true };
    document.addEventListener('pointerover', (event) => event.buttons === 0 && aimAt(event.target), options);
    document.addEventListener('pointerout', (event) => event.relatedTarget === null && aimAt(null), options);
    document.addEventListener('focusin', (event) => aimAt(event.target), options);
    document.addEventListener('pointerdown', hide, options);

    const first = firstKey && document.querySelector(`[data-tip="${CSS.escape(firstKey)}"]`);
    aimAt(first || [...document.querySelectorAll(':hover')].at(-1));
    return () => {
      clearTimeout(timer);
      listening.abort();
    };
  }, [firstKey]);

  return shown;
}

function Marked({ text }: { text: string }) {
  return helpSpans(text).map((span, index) => (
    <span key={index} className={span.mark && `help-${span.mark}`}>
      {span.text}
    </span>
  ));
}

/** Explains whatever is pointed at, for as long as it is mounted. */
export function HelpTips({ firstKey }: { firstKey?: string }) {
  const target = useHelpTarget(firstKey);
  const entry = HELP.get(target?.getAttribute('data-tip') ?? '');
  if (!target || !entry) return null;
  return (
    <Popover anchor={target} side="beside" className="help-tip" role="tooltip">
      <h3 className="title">{entry.name}</h3>
      {entry.lines.map((line) => (
        <p key={line}>
          <Marked text={line} />
        </p>
      ))}
      <p className="help-gesture">
        <Marked text={entry.gesture} />
      </p>
    </Popover>
  );
}
