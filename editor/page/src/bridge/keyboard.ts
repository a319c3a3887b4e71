// The keyboard belongs to the host, except while the user types into the page.
import { isInHostWindow, postToPlugin } from './channel';

const TEXT_INPUT_TYPES = ['text', 'search', 'email', 'url', 'tel', 'password', 'number'];
const SPACE_KEY_CODE = 32;

export const isTextEntry = (target: EventTarget | null): boolean =>
  target instanceof HTMLElement &&
  target.isConnected &&
  (target.isContentEditable ||
    target instanceof HTMLTextAreaElement ||
    (target instanceof HTMLInputElement && TEXT_INPUT_TYPES.includes(target.type)));

/** Jacks and plugs are patched with Space, Tab and Escape, so they keep these keys while they have the focus. */
export const isPatchingKey = (event: KeyboardEvent): boolean =>
  [' ', 'Tab', 'Escape'].includes(event.key) &&
  event.target instanceof Element &&
  event.target.matches('[data-keeps-keys]');

export function watchTextFocus(): void {
  let typing = false;
  // A focused field that is taken out of the document fires no event.
  const removals = new MutationObserver(() => update(document.activeElement));

  function update(focused: EventTarget | null) {
    if (typing === isTextEntry(focused)) return;
    typing = !typing;
    postToPlugin('__keyboard', Number(typing));
    if (typing) removals.observe(document, { childList: true, subtree: true });
    else removals.disconnect();
  }

  window.addEventListener('focusin', (event) => update(event.target), true);
  window.addEventListener('focusout', (event) => update(event.relatedTarget), true);
  window.addEventListener('pointerdown', () => update(document.activeElement), true);
}

export function passKeysToHost(): void {
  if (!isInHostWindow()) return;
  const passed = new Set<number>();

  // The space bar runs the host's transport; it must not also scroll the page or press a focused button.
  const swallowSpace = (event: KeyboardEvent) => {
    if (event.keyCode !== SPACE_KEY_CODE) return;
    event.preventDefault();
    event.stopPropagation();
  };
  const keyDown = (event: KeyboardEvent) => {
    if (event.ctrlKey || event.altKey || event.metaKey || isTextEntry(event.target)) return;
    if ((event.key === 'Tab' && !event.shiftKey) || isPatchingKey(event)) return;
    swallowSpace(event);
    if (event.repeat) return;
    passed.add(event.keyCode);
    postToPlugin('__hostKeyDown', event.keyCode);
  };
  const keyUp = (event: KeyboardEvent) => {
    if (!passed.delete(event.keyCode)) return;
    swallowSpace(event);
    postToPlugin('__hostKeyUp', event.keyCode);
  };
  window.addEventListener('keydown', keyDown, true);
  window.addEventListener('keyup', keyUp, true);
}
