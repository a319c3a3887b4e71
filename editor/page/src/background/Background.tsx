import { Component, type ReactNode, useState, useSyncExternalStore } from 'react';
import type { Theme } from '../theme/themes';
import { MovingGradient } from './MovingGradient';
import './background.css';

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

/** What lies behind the plate: a still gradient, and a moving one over it where the machine can afford that. */
export function Background({ theme }: { theme: Theme }) {
  const [canMove] = useState(hasFastWebGl);
  const running = useSyncExternalStore(watchMotion, () => !document.hidden && !reducedMotion.matches);
  return (
    <div className="background" aria-hidden>
      {canMove && (
        <Dispensable>
          <MovingGradient theme={theme} running={running} />
        </Dispensable>
      )}
    </div>
  );
}
