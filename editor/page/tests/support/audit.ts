// Checks that run inside the page, on whatever it shows at that moment. Each is passed to `page.evaluate` and so
// cannot use anything outside itself.

/** The help key of every control on show, with the control's name; the key is null where it has none. */
export function helpKeysOfControls() {
  const controls = '.plate :is(button, input, [role=slider], [role=checkbox], [data-handle], [data-tip])';
  return [...document.querySelectorAll(controls)]
    .filter((control) => !control.closest('[inert]'))
    .map((control) => {
      // A module's header explains the module, not a control that stands in it.
      const explained = control.closest('[data-tip]');
      const key = explained === control || explained?.tagName !== 'HEADER' ? explained?.getAttribute('data-tip') : null;
      return { name: control.getAttribute('aria-label') ?? control.textContent, key: key ?? null };
    });
}

/** Describes every text or control that is cut off, leaves its place or lies over another. */
export function layoutFaults(): string[] {
  const SLACK = 1;
  const plate = document.querySelector('.plate')!;
  const faults: string[] = [];
  const shown = (element: Element) =>
    element.checkVisibility({ visibilityProperty: true }) && !element.closest('[inert], output');
  const leaves = (box: DOMRect, room: DOMRect) =>
    Math.max(room.left - box.left, box.right - room.right, room.top - box.top, box.bottom - room.bottom) > SLACK;
  const overlap = (a: DOMRect, b: DOMRect) =>
    Math.min(
      Math.min(a.right, b.right) - Math.max(a.left, b.left),
      Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top),
    ) > SLACK;

  const texts = [];
  const walker = document.createTreeWalker(plate, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    const element = walker.currentNode.parentElement!;
    const range = document.createRange();
    range.selectNode(walker.currentNode);
    // A line's box has air above and below its letters.
    const { x, y, width, height } = range.getBoundingClientRect();
    const box = new DOMRect(x, y + height * 0.2, width, height * 0.6);
    if (width > 0 && shown(element)) texts.push({ element, box, name: `"${range}"` });
  }
  const controls = [...plate.querySelectorAll('button, input, [role=slider], .column > .module')]
    // Plugs sit in their jacks, and a cable's row holds its depth jack.
    .filter((element) => shown(element) && !element.matches('.plug-grip, .cable-row'))
    .map((element) => ({
      element,
      box: element.getBoundingClientRect(),
      name: element.getAttribute('aria-label') ?? `"${element.textContent}"`,
    }));

  if (leaves(plate.getBoundingClientRect(), new DOMRect(0, 0, innerWidth, innerHeight)))
    faults.push('the plate leaves the window');
  for (const { element, box, name } of texts) {
    const room = element.closest('.ellipsis, button, [role=slider], .module, .plate')!;
    if (leaves(box, room.getBoundingClientRect())) faults.push(`${name} does not fit`);
  }
  for (const { element, box, name } of controls) {
    const room = element.parentElement!.closest('.module, .plate-face, .plate')!;
    if (leaves(box, room.getBoundingClientRect())) faults.push(`${name} sticks out`);
  }
  for (const group of [texts, controls]) {
    group.forEach((a, index) => {
      for (const b of group.slice(index + 1)) {
        const related = a.element.contains(b.element) || b.element.contains(a.element);
        const layered = a.element.closest('.popover') !== b.element.closest('.popover');
        if (!related && !layered && overlap(a.box, b.box)) faults.push(`${a.name} lies over ${b.name}`);
      }
    });
  }
  return faults;
}
