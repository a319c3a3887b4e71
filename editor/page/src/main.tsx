import { createRoot } from 'react-dom/client';
import { App } from './App';
import { whenSettled } from './state';
import { boot } from './state/boot';

/** How long the first render waits for the plug-in's sound, which comes within moments; a slower one finds the plate held. */
const FIRST_RENDER_PATIENCE_MS = 250;

// The first frame shows both faces. Asked for now, they are in by the plate's first layout, which would otherwise only
// start their load and then have to be done again, once they have come, after everything else the start does.
document.fonts.forEach((face) => void face.load().catch(() => {}));
boot();
const root = createRoot(document.getElementById('root')!);
whenSettled(FIRST_RENDER_PATIENCE_MS, () => root.render(<App />));
