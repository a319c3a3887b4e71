// How long the editor takes to show its first complete frame: the plate fitted to the window, the fonts in, the
// plug-in's sound on it and no waiting screen. Each round opens the editor in a fresh browser profile, with nothing
// cached from an earlier start, and with motion allowed, as a musician first sees it. The rounds take turns with the
// still background that a software renderer gets and with the moving one that a graphics card gets.
// `scripts/bench editor` runs it; it measures and asserts nothing.
import { expect } from 'vitest';
import { Editor, FAST_WEBGL_SCRIPT, FRAME_WATCH_SCRIPT, test } from '../support/editor';

const ROUNDS = Number(process.env.VIRELA_START_ROUNDS ?? 12);

const BACKGROUNDS = [
  { name: 'still background', script: '' },
  { name: 'moving background', script: FAST_WEBGL_SCRIPT },
];

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

test('the editor shows its first complete frame', async ({ browser }) => {
  const times = BACKGROUNDS.map((): number[] => []);
  for (let round = 0; round < ROUNDS; round++)
    for (const [index, { script }] of BACKGROUNDS.entries()) {
      const context = await browser.newContext({ viewport: { width: 1344, height: 768 } });
      await context.addInitScript(script + FRAME_WATCH_SCRIPT);
      const editor = new Editor(context);
      await editor.host.ask('params'); // the plug-in's process is up before the clock starts
      await editor.load();
      await expect.poll(() => editor.page.evaluate('window.__firstCompleteFrame'), { timeout: 30_000 }).toBeDefined();
      times[index]!.push(Number(await editor.page.evaluate('window.__firstCompleteFrame')));
      await editor.finish();
    }
  for (const [index, { name }] of BACKGROUNDS.entries()) {
    const sorted = [...times[index]!].sort((a, b) => a - b);
    console.log(
      `first complete frame (${name}): median ${median(sorted).toFixed(0)} ms, ` +
        `fastest ${sorted[0]!.toFixed(0)} ms, slowest ${sorted.at(-1)!.toFixed(0)} ms over ${ROUNDS} windows`,
    );
  }
});
