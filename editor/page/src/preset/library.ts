// The list of preset files: its order, stepping through it, and where a save goes.
import { isString, objectOf } from '../util/json';
import { wrap } from '../util/numbers';
import { PRESET_EXTENSION, presetFolderName, presetLocation, presetSavePath, tavroFileName } from './paths';

export const LIBRARY_SECTIONS = ['Factory', 'User'] as const;
export type LibrarySection = (typeof LIBRARY_SECTIONS)[number];

export interface PresetEntry {
  readonly name: string;
  readonly path: string;
  readonly location: string | null;
  readonly section: LibrarySection;
  /** The folder below the section, or the section's name. */
  readonly category: string;
}

const nameOrder = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true }).compare;
const sameName = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

/** The usable entries in the browser's order: Factory before User, then by category, then by name. */
export function readPresetList(list: readonly unknown[]): PresetEntry[] {
  return list
    .map(objectOf)
    .flatMap(({ name, path, category, isFactory }): PresetEntry[] => {
      if (!isString(name) || !isString(path)) return [];
      const section = isFactory ? 'Factory' : 'User';
      return [
        {
          name,
          path,
          location: presetLocation(path),
          section,
          category: (isString(category) && category) || 'Uncategorized',
        },
      ];
    })
    .sort((a, b) => nameOrder(a.section, b.section) || nameOrder(a.category, b.category) || nameOrder(a.name, b.name));
}

export const categoriesOf = (list: readonly PresetEntry[], section: LibrarySection): string[] => [
  ...new Set(list.filter((entry) => entry.section === section).map((entry) => entry.category)),
];

/** The neighbour within the same section, wrapping round; from nowhere, the first or last of all. */
export function neighbourOf(list: readonly PresetEntry[], from: PresetEntry | undefined, direction: 1 | -1) {
  if (!from) return list.at(direction > 0 ? 0 : -1);
  const section = list.filter((entry) => entry.section === from.section);
  return section[wrap(section.indexOf(from) + direction, section.length)];
}

/** The folders that Save As offers. */
export function saveFolders(list: readonly PresetEntry[]): string[] {
  const own = categoriesOf(list, 'User').filter((folder) => folder !== 'User' && !isFactoryFolder(list, folder));
  return ['User', ...own];
}

export function isFactoryFolder(list: readonly PresetEntry[], folder: string): boolean {
  const top = presetFolderName(folder).split('/')[0]!;
  return ['Factory', ...categoriesOf(list, 'Factory')].some((kept) => sameName(kept, top));
}

export interface SaveTarget {
  readonly path: string;
  /** Whether a listed preset has this place. */
  readonly replaces: boolean;
}

export function saveTarget(list: readonly PresetEntry[], name: string, folder: string): SaveTarget {
  const path = presetSavePath(name, undefined, folder);
  const existing = list.find((entry) => entry.location !== null && sameName(entry.location, path));
  if (!existing) return { path, replaces: false };
  const inFolder = existing.path.slice(0, -(existing.name + PRESET_EXTENSION).length);
  return { path: inFolder + tavroFileName(name) + PRESET_EXTENSION, replaces: true };
}

/** The name itself, or the name with the first number from 2 that makes it free directly in User. */
export function freeUserName(list: readonly PresetEntry[], name: string): string {
  let candidate = name;
  for (let number = 2; saveTarget(list, candidate, 'User').replaces; number++) candidate = `${name} ${number}`;
  return candidate;
}
