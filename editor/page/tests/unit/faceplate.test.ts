import { expect, test } from 'vitest';
import helpSource from '../../src/help/help.txt?raw';
import { helpSpans, parseHelp } from '../../src/help/helpText';
import { correctedZoom, PLATE_SIZE, zoomToFit } from '../../src/plate/zoom';

test.each([
  [1344, 768, true, 1.6],
  [1300, 760, true, 1.4],
  [1300, 760, false, 1.54],
  [630, 400, true, 0.75],
  [10, 10, true, 0.1],
])('a window of %i x %i (snapping: %s) zooms to %f', (width, height, snap, zoom) => {
  expect(zoomToFit({ width, height }, PLATE_SIZE, snap)).toBe(zoom);
});

test('a zoomed plate that overflows shrinks by at least a hundredth', () => {
  const room = { width: 1344, height: 768 };
  expect(correctedZoom(1.6, room, room)).toBeUndefined();
  expect(correctedZoom(1.6, room, { width: 1344, height: 768.5 })).toBe(1.59);
});

test('every help entry is complete and leaves no mark open', () => {
  const help = parseHelp(helpSource);
  expect(help.size).toBe(215);
  for (const [key, { name, lines, gesture }] of help) {
    expect(Boolean(name && lines.length > 0 && gesture), key).toBe(true);
    for (const { text } of lines.flatMap(helpSpans)) expect(text, key).not.toMatch(/[*`]|==/);
  }
});

test('inline marks can be escaped', () => {
  expect(helpSpans('**a** \\*b\\* *c*==d==`e`')).toEqual([
    { text: 'a', mark: 'strong' },
    { text: ' *b* ' },
    { text: 'c', mark: 'emphasis' },
    { text: 'd', mark: 'tint' },
    { text: 'e', mark: 'label' },
  ]);
});
