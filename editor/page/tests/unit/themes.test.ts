import { wcagContrast } from 'culori';
import { expect, test } from 'vitest';
import { THEMES } from '../../src/theme/themes';

test.each(Object.values(THEMES))('every text colour of $key reads at 4.5:1 on every surface', ({ properties }) => {
  const inks = Object.keys(properties).filter((name) => /^--(text|tint-|source-|warning)/.test(name));
  expect(inks.length).toBeGreaterThan(20);
  for (const ink of inks) {
    for (const ground of ['--background', '--surface', '--surface-raised', '--groove', '--control', '--on-tint'])
      expect(wcagContrast(properties[ink]!, properties[ground]!), `${ink} on ${ground}`).toBeGreaterThanOrEqual(4.5);
  }
});
