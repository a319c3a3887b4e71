/** The global functions that the plug-in calls. Their arguments come from outside, so each one checks them. */
export type Callbacks = Record<`virela${string}`, (...values: unknown[]) => unknown>;

export function installCallbacks(callbacks: Callbacks): void {
  Object.assign(globalThis, callbacks);
}
