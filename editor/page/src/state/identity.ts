// Which preset the sound came from, and whether it has been changed since.
import { create } from 'zustand';
import { INIT_NAME } from '../preset/init';
import { presetSignature } from '../preset/signature';
import { restingSound, useSound } from './sound';

export { INIT_NAME };

/** A drag changes the sound on every pointer move; the comparison runs at most this often. */
const COMPARE_EVERY_MS = 150;

export interface Identity {
  readonly name: string;
  readonly location: string | null;
  readonly modified: boolean;
}

export const useIdentity = create<Identity>(() => ({ name: INIT_NAME, location: null, modified: false }));

/** The signature of the sound as loaded or saved. Null equals no sound, so the sound stays modified. */
let baseline: string | null = null;
let compareTimer: ReturnType<typeof setTimeout> | undefined;

export const currentSignature = () => presetSignature(restingSound());

export function setBaseline(signature: string | null): void {
  baseline = signature;
  compare();
}

/** For changes that the signature does not show, such as a drawn shape. */
export const markUnsaved = () => setBaseline(null);

function compare() {
  clearTimeout(compareTimer);
  compareTimer = undefined;
  const modified = baseline === null || currentSignature() !== baseline;
  if (modified !== useIdentity.getState().modified) useIdentity.setState({ modified });
}

/** The identity with the modified flag brought up to date. */
export function currentIdentity(): Identity {
  if (compareTimer !== undefined) compare();
  return useIdentity.getState();
}

export function trackModified(): void {
  setBaseline(currentSignature());
  useSound.subscribe(() => (compareTimer ??= setTimeout(compare, COMPARE_EVERY_MS)));
}
