// The built page in Chromium, connected to the real plug-in. Audio runs all the while, as it does in a host. A test
// fails on any console error, uncaught exception or network request.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { type Browser, type BrowserContext, chromium, type Locator, type Page } from 'playwright-core';
import { test as base, expect } from 'vitest';
import { BUILD_DIR, PluginHost, SAMPLE_RATE } from './pluginHost';

const ORIGIN = 'https://virela.test';
const FEED_FRAMES = SAMPLE_RATE / 30;

/** The editor's usual size: the plate at zoom 1.6. */
export const VIEWPORT = { width: 1344, height: 768 };

export interface Message {
  name: string;
  value: unknown;
}

interface Point {
  x: number;
  y: number;
}

/** What the plug-in's web view defines before the page's own script runs. */
const VIEW_SCRIPT = `
  window.chrome = { webview: {} };
  window.webkit = { messageHandlers: { virela: { postMessage: (message) => void toPlugin(JSON.stringify(message)) } } };`;

/** Timers of seconds (retries, time-outs, armed buttons) wait for `Editor.letTimePass`, however slow the machine is. */
const LONG_TIMERS_SCRIPT = `{
  const held = new Map();
  for (const [kind, shortest] of [['Timeout', 2000], ['Interval', 1000]]) {
    const [set, clear] = [window['set' + kind], window['clear' + kind]];
    window['set' + kind] = (run, delay, ...values) => {
      if (!(delay >= shortest)) return set(run, delay, ...values);
      const id = set(() => {}, 2 ** 30);
      held.set(id, () => (kind === 'Timeout' && held.delete(id), run(...values)));
      return id;
    };
    window['clear' + kind] = (id) => (held.delete(id), clear(id));
  }
  window.runLongTimers = () => [...held.keys()].forEach((id) => held.get(id)?.());
}`;

/**
 * Passes the machine's software renderer off as a graphics card, so that the page starts its moving background as it
 * would on a musician's machine.
 */
export const FAST_WEBGL_SCRIPT = `{
  const { getContext } = HTMLCanvasElement.prototype;
  const { getParameter } = WebGL2RenderingContext.prototype;
  HTMLCanvasElement.prototype.getContext = function (type) { return getContext.call(this, type); };
  WebGL2RenderingContext.prototype.getParameter = function (name) {
    return name === 0x9246 ? 'a graphics card' : getParameter.call(this, name);
  };
}`;

/** Lets `runFrame` draw the next frame at once, between two of the plug-in's scripts, as a web view may. */
const FRAMES_SCRIPT = `{
  const waiting = new Map();
  const [request, cancel] = [requestAnimationFrame.bind(window), cancelAnimationFrame.bind(window)];
  window.requestAnimationFrame = (run) => {
    const id = request((time) => waiting.delete(id) && run(time));
    waiting.set(id, run);
    return id;
  };
  window.cancelAnimationFrame = (id) => (waiting.delete(id), cancel(id));
  window.runFrame = () => {
    const runs = [...waiting.values()];
    waiting.clear();
    runs.forEach((run) => run(performance.now()));
  };
}`;

/**
 * Marks the first frame in which the page is complete, in milliseconds since navigation began: the plate fitted to the
 * window, the fonts in, the plug-in's sound on it and no waiting screen.
 */
export const FRAME_WATCH_SCRIPT = `{
  const complete = () =>
    document.fonts.status === 'loaded' &&
    window.__virelaScale !== undefined &&
    document.querySelector('.plate[data-held]') === null &&
    document.querySelector('.plate [data-face="front"]') !== null &&
    document.querySelector('.waiting') === null;
  // The frame after the complete one begins once that one has been drawn.
  const drawn = (time) => (window.__firstCompleteFrame = time);
  const watch = () => requestAnimationFrame(complete() ? drawn : watch);
  requestAnimationFrame(watch);
}`;

export class Editor {
  readonly home = mkdtempSync(join(tmpdir(), 'virela-page-'));
  readonly library = join(this.home, 'Tavros', 'Virela');
  readonly host = new PluginHost(this.home);
  /** Every message that the page has posted since it opened. */
  sent: Message[] = [];
  /** Messages that pass this test never reach the plug-in. */
  lose: (message: Message) => boolean = () => false;
  /** Draws a frame after each of the plug-in's scripts. The web view may draw between any two; the tests batch them. */
  framed = false;
  page!: Page;

  private readonly problems: string[] = [];
  private scripts: string[] = [];
  private scriptsHeld = false;
  private delivery = Promise.resolve();
  private running = true;
  private readonly audio = this.runAudio();

  constructor(private readonly context: BrowserContext) {
    this.host.onScript = (script) => {
      if (this.scripts.push(script) === 1 && !this.scriptsHeld) this.deliverLater();
    };
  }

  /**
   * Keeps the plug-in's scripts from the page while `held`, as a web view that is busy for a moment does, and then
   * runs them in order.
   */
  holdScripts(held: boolean): void {
    this.scriptsHeld = held;
    if (!held && this.scripts.length > 0) this.deliverLater();
  }

  /** Loads the page, as a fresh editor window if one was open. `query` holds address options such as '?side=back'. */
  async load(query = ''): Promise<void> {
    if (this.page) {
      if (!this.page.isClosed()) await this.close();
      await this.host.ask('open');
    }
    this.sent = [];
    const page = await this.context.newPage();
    page.setDefaultTimeout(20_000);
    page.on('console', (line) => line.type() === 'error' && this.problems.push(line.text()));
    page.on('pageerror', (error) => this.problems.push(String(error.stack)));
    await page.route('**/*', (route) => {
      const url = route.request().url();
      if (url === `${ORIGIN}/${query}`) return route.fulfill({ path: join(BUILD_DIR, 'page/index.html') });
      this.problems.push(`network request: ${url}`);
      return route.abort();
    });
    await page.exposeFunction('toPlugin', (text: string) => {
      const message = JSON.parse(text) as Message;
      this.sent.push(message);
      if (!this.lose(message) && this.running) this.host.ask('message', { text }).catch((error) => this.note(error));
    });
    await page.addInitScript(VIEW_SCRIPT + LONG_TIMERS_SCRIPT + FRAMES_SCRIPT);
    this.page = page;
    await page.goto(`${ORIGIN}/${query}`);
  }

  /** Closes the editor window; the plug-in plays on. */
  async close(): Promise<void> {
    await this.settle();
    await this.page.close();
    await this.host.ask('close');
  }

  /** Loads the page and waits until it shows the plug-in's sound. */
  async open(query = ''): Promise<void> {
    await this.load(query);
    await this.settle();
  }

  /** Waits until neither side has anything more to tell the other. */
  async settle(): Promise<void> {
    for (let seen = -1; seen !== this.sent.length;) {
      seen = this.sent.length;
      await this.host.ask('render', { frames: 2 * FEED_FRAMES });
      await this.delivery;
      await this.page.evaluate('new Promise(requestAnimationFrame).then(() => void window.virelaFlushUiState?.())');
    }
  }

  /** Fires each of the page's long timers once. */
  async letTimePass(): Promise<void> {
    await this.page.evaluate('runLongTimers()');
    await this.settle();
  }

  /** The plug-in's own parameter values in plain units, once the page's edits have arrived. */
  async plains(): Promise<Record<string, number>> {
    await this.settle();
    return (await this.host.ask('params')).plain;
  }

  async plain(key: string): Promise<number> {
    return (await this.plains())[key]!;
  }

  /** The JSON text in the state that the plug-in would save with a project. */
  async storedState() {
    await this.settle();
    const blob = Buffer.from((await this.host.ask('saveState')).state, 'base64');
    const at = 8 * blob.readUInt32LE(8) + 524;
    return JSON.parse(blob.toString('utf8', at + 4, at + 4 + blob.readUInt32LE(at)));
  }

  /** Plays a note and returns its level. */
  async levelOfNote(key = 60, seconds = 0.5): Promise<number> {
    await this.settle();
    const [, { rms }] = await Promise.all([
      this.host.ask('noteOn', { key, velocity: 0.8 }),
      this.host.ask('render', { frames: seconds * SAMPLE_RATE }),
      this.host.ask('noteOff', { key }),
      this.host.ask('render', { frames: 3 * SAMPLE_RATE }),
    ]);
    return rms;
  }

  /** Drags with the real pointer, from the middle of an element to another one or by some window pixels. */
  async drag(from: Locator, to: Locator | Point): Promise<void> {
    const start = await centreOf(from);
    const end = 'boundingBox' in to ? await centreOf(to) : { x: start.x + to.x, y: start.y + to.y };
    await this.page.mouse.move(start.x, start.y);
    await this.page.mouse.down();
    await this.page.mouse.move(end.x, end.y, { steps: 6 });
    await this.page.mouse.up();
    await this.settle();
  }

  button(name: string | RegExp): Locator {
    return this.page.getByRole('button', { name, exact: true });
  }

  /** Puts a preset file into the library; `location` is such as 'User/Pads/Glass.tavro'. */
  writePreset(location: string, document: object): void {
    const path = join(this.library, location);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, JSON.stringify(document));
  }

  readPreset(location: string) {
    return JSON.parse(readFileSync(join(this.library, location), 'utf8'));
  }

  /** Loads a preset document through the browser's Import. */
  async importPreset(document: object): Promise<void> {
    this.writePreset('import.tavro', document);
    await this.host.ask('dialog', { path: join(this.library, 'import.tavro') });
    await this.page.locator('.preset-name').click();
    await this.button('Import').click();
    await this.settle();
  }

  /** Ends everything and returns what went wrong on the way. */
  async finish(): Promise<string[]> {
    this.running = false;
    await this.audio;
    await this.context.close();
    await this.host.stop().catch((error) => this.note(error));
    rmSync(this.home, { recursive: true, force: true });
    return this.problems;
  }

  private note(error: unknown) {
    this.problems.push(String(error));
  }

  private async runAudio() {
    while (this.running) {
      await sleep(33);
      await this.host.ask('render', { frames: FEED_FRAMES }).catch(() => (this.running = false));
      await this.delivery;
    }
  }

  private deliverLater() {
    this.delivery = this.delivery.then(() => this.deliverScripts());
  }

  private async deliverScripts() {
    const { page, scripts } = this;
    if (this.scriptsHeld) return;
    this.scripts = [];
    if (!page || page.isClosed()) return;
    await page
      .evaluate(
        ([texts, framed]) =>
          texts.forEach((text) => {
            (0, eval)(text);
            if (framed) (window as unknown as { runFrame(): void }).runFrame();
          }),
        [scripts, this.framed] as const,
      )
      .catch((error: Error) => {
        if (!/closed|context was destroyed/.test(error.message)) this.note(error);
      });
  }
}

/**
 * Steps a control again and again, 20 ms apart by the page's own clock, which no busy machine can stretch past the
 * page's timer that ends a run of steps: arrow keys, wheel notches, or keyed clicks of a word or an arrow. A held key
 * is pressed once, waits out a keyboard's repeat delay, longer than that timer, and then repeats.
 */
export type StepKind = 'key' | 'held key' | 'held Enter' | 'wheel' | 'keyed click';

export async function stepRun(control: Locator, kind: StepKind, times = 10): Promise<void> {
  await control.evaluate(
    async (element: HTMLElement, { kind, times }) => {
      const held = kind === 'held Enter' ? 'Enter' : 'ArrowUp';
      const key = (type: string, repeat = false) =>
        element.dispatchEvent(new KeyboardEvent(type, { key: held, repeat, bubbles: true, cancelable: true }));
      const steps = {
        key: () => key('keydown') && key('keyup'),
        'held key': (step: number) => key('keydown', step > 0),
        'held Enter': (step: number) => key('keydown', step > 0),
        wheel: () => element.dispatchEvent(new WheelEvent('wheel', { deltaY: -100, bubbles: true, cancelable: true })),
        // A click that no pointer made has no count, as one from the keyboard.
        'keyed click': () => element.click(),
      };
      for (let step = 0; step < times; step++) {
        steps[kind](step);
        const isHeld = kind === 'held key' || kind === 'held Enter';
        await new Promise((resolve) => setTimeout(resolve, isHeld && step === 0 ? 500 : 20));
      }
      if (kind === 'held key' || kind === 'held Enter') key('keyup');
    },
    { kind, times },
  );
}

async function centreOf(element: Locator): Promise<Point> {
  const { x, y, width, height } = (await element.boundingBox())!;
  return { x: x + width / 2, y: y + height / 2 };
}

export const test = base.extend<{ browser: Browser; unopened: Editor; editor: Editor }>({
  browser: [
    // eslint-disable-next-line no-empty-pattern
    async ({}, provide) => {
      const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
      const browser = await chromium.launch({ executablePath });
      await provide(browser);
      await browser.close();
    },
    { scope: 'file' },
  ],
  async unopened({ browser }, provide) {
    const editor = new Editor(await browser.newContext({ viewport: VIEWPORT, reducedMotion: 'reduce' }));
    await provide(editor);
    expect(await editor.finish()).toEqual([]);
  },
  async editor({ unopened }, provide) {
    await unopened.open();
    await provide(unopened);
  },
});
