import * as React from 'react';
import { Component, type ReactNode, useEffect, useState, useSyncExternalStore } from 'react';
import * as jsxRuntime from 'react/jsx-runtime';
import { useHeld } from '../state';
import type { Theme } from '../theme/themes';
import type { MovingGradient } from './MovingGradient';
import './background.css';

type Moving = typeof MovingGradient;

/**
 * Software rendering does not count: it would take most of a core from the host's audio. WebKit gives every renderer
 * the same name, so there the two cannot be told apart.
 */
function hasFastWebGl(): boolean {
  const context = document.createElement('canvas').getContext('webgl2', { failIfMajorPerformanceCaveat: true });
  if (!context) return false;
  const info = context.getExtension('WEBGL_debug_renderer_info');
  const renderer = String(context.getParameter(info?.UNMASKED_RENDERER_WEBGL ?? context.RENDERER));
  context.getExtension('WEBGL_lose_context')?.loseContext();
  return !/swiftshader|llvmpipe|basic render|apple gpu/i.test(renderer);
}

const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');

function watchMotion(onChange: () => void) {
  reducedMotion.addEventListener('change', onChange);
  document.addEventListener('visibilitychange', onChange);
  return () => {
    reducedMotion.removeEventListener('change', onChange);
    document.removeEventListener('visibilitychange', onChange);
  };
}

/** A decoration that fails must not take the instrument with it. */
class Dispensable extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override render() {
    return this.state.failed ? null : this.props.children;
  }
}

/**
 * The moving gradient and three.js under it make up most of the page's script, so the build stores them as packed
 * text (see vite.config.ts), which costs the start little. They run in the page's own React.
 */
async function loadMovingGradient(): Promise<Moving | null> {
  const text = document.getElementById('moving-gradient')?.textContent;
  if (!text) return null;
  try {
    const packed = Uint8Array.from(atob(text), (letter) => letter.charCodeAt(0));
    const unpacked = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    const source = await new Response(unpacked).text();
    const run = new Function(
      'virelaReact',
      'virelaJsxRuntime',
      `${source}\nreturn virelaMovingGradient.MovingGradient;`,
    );
    return run(React, jsxRuntime) as Moving;
  } catch (error) {
    console.warn('The moving background did not load', error);
    return null;
  }
}

/** What lies behind the plate: a still gradient, and a moving one over it where the machine can afford that. */
export function Background({ theme }: { theme: Theme }) {
  const [Moving, setMoving] = useState<Moving | null>(null);
  // The plate is held until it shows the plug-in's sound; in a plain browser there is no sound to wait for.
  const held = useHeld();
  const running = useSyncExternalStore(watchMotion, () => !document.hidden && !reducedMotion.matches);
  // Only once the plate that shows the sound, in its own fonts, is on the screen, which the frame after it proves: the
  // gradient fades in over seconds, and starting it takes the page's thread for a long moment. The fonts are asked in
  // each frame, since WebKit may call them ready before it has begun to load them.
  useEffect(() => {
    if (held) return;
    let frame = 0;
    let timer = 0;
    let live = true;
    const start = () => {
      if (!hasFastWebGl()) return;
      void loadMovingGradient().then((loaded) => live && loaded && setMoving(() => loaded));
    };
    const afterDrawn = () => {
      frame = requestAnimationFrame(() => (timer = window.setTimeout(start)));
    };
    const awaitFonts = () => {
      frame = requestAnimationFrame(() => (document.fonts.status === 'loaded' ? afterDrawn() : awaitFonts()));
    };
    awaitFonts();
    return () => {
      live = false;
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [held]);
  return (
    <div className="background" aria-hidden>
      {Moving && (
        <Dispensable>
          <Moving theme={theme} running={running} />
        </Dispensable>
      )}
    </div>
  );
}
