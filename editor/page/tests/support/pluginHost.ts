// The real plug-in in a process of its own, spoken to in JSON lines (see tools/pagehost/README.md).
import { type ChildProcessByStdio, spawn } from 'node:child_process';
import { once } from 'node:events';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import type { Readable, Writable } from 'node:stream';

export const BUILD_DIR = resolve(import.meta.dirname, '../..', process.env.VIRELA_BUILD_DIR ?? '../../build/linux');
export const SAMPLE_RATE = 48000;

type Done = Record<string, never>;

/** Each operation's arguments and answer. */
interface Operations {
  message: [{ text: string } | { name: string; value: unknown }, Done];
  open: [Done, Done];
  close: [Done, Done];
  render: [{ frames: number; file?: string }, { peak: number; rms: number }];
  param: [{ key: string; value: number }, Done];
  params: [Done, { values: Record<string, number>; plain: Record<string, number> }];
  noteOn: [{ key: number; velocity?: number; channel?: number }, Done];
  noteOff: [{ key: number; channel?: number }, Done];
  midi: [{ bytes: number[] }, Done];
  transport: [{ playing: boolean; tempo: number; beats: number }, Done];
  saveState: [Done, { state: string }];
  loadState: [{ state: string }, Done];
  events: [Done, { events: { type: 'begin' | 'value' | 'end'; key: string; value?: number }[]; dirty: number }];
  dialog: [{ path: string | null }, Done];
}

export class PluginHost {
  /** What the editor asked of the desktop: keys for the host, dialogs, folders to open. */
  readonly desktopEvents: Record<string, unknown>[] = [];
  onScript: (script: string) => void = () => {};

  private readonly process: ChildProcessByStdio<Writable, Readable, null>;
  private readonly waiting = new Map<number, { answer(line: never): void; fail(error: Error): void }>();
  private lastId = 0;
  private ended?: Error;

  constructor(home: string) {
    // The tests' stand-in for the library of an MTS-ESP master, which never has a master, keeps any master that runs on
    // the machine from retuning what the tests measure. It carries the real library's path as its name.
    const preload = [join(BUILD_DIR, 'bin/mts_master.library'), process.env.LD_PRELOAD].filter(Boolean).join(':');
    this.process = spawn(join(BUILD_DIR, 'bin/virela-page-host'), {
      env: {
        ...process.env,
        HOME: home,
        XDG_DATA_HOME: home,
        XDG_CACHE_HOME: home,
        XDG_CONFIG_HOME: home,
        LD_PRELOAD: preload,
      },
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    createInterface(this.process.stdout).on('line', (text) => this.receive(JSON.parse(text)));
    this.process.on('error', (error) => this.end(error));
    this.process.stdin.on('error', (error) => this.end(error));
    this.process.on('close', (code, signal) => this.end(new Error(`The plug-in's process ended (${signal ?? code})`)));
  }

  ask<Op extends keyof Operations>(op: Op, values?: Operations[Op][0]): Promise<Operations[Op][1]> {
    return new Promise((answer, fail) => {
      if (this.ended) return fail(this.ended);
      this.waiting.set(++this.lastId, { answer, fail });
      this.process.stdin.write(JSON.stringify({ ...values, id: this.lastId, op }) + '\n');
    });
  }

  /** Ends the process and fails unless it shuts down cleanly. */
  async stop(): Promise<void> {
    if (this.ended) throw this.ended;
    this.process.stdin.end();
    const [code] = await once(this.process, 'close');
    if (code !== 0) throw this.ended;
  }

  private receive(line: { id?: number; ok?: boolean; error?: string; script?: string }) {
    if (line.script !== undefined) return this.onScript(line.script);
    if (line.id === undefined) return void this.desktopEvents.push(line);
    const request = this.waiting.get(line.id);
    this.waiting.delete(line.id);
    if (line.ok) request?.answer(line as never);
    else request?.fail(new Error(line.error));
  }

  private end(error: Error) {
    this.ended ??= error;
    for (const request of this.waiting.values()) request.fail(error);
    this.waiting.clear();
  }
}
