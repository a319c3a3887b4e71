export const PRESET_EXTENSION = '.tavro';

/** Stands for the location of a preset that came from outside the library. */
export const IMPORT_LOCATION = ':import';

/** A file name stem that Windows accepts. */
export const tavroFileName = (name = ''): string =>
  name
    // eslint-disable-next-line no-control-regex
    .replace(/[\x00-\x1f\x7f/\\:*?<>|"]+/g, ' ')
    .replace(/\s+/g, ' ')
    .replace(/^[.\s]+|[.\s]+$/g, '') || 'untitled';

/** A folder below User with '/' between its parts; empty for User itself. */
export function presetFolderName(folder = ''): string {
  const path = folder
    .split(/[/\\]+/)
    .map((part) => part.replace(/^[.\s]+/, '').trim())
    .filter(Boolean)
    .join('/');
  return path === 'User' ? '' : path;
}

export const presetSavePath = (name: string, existingPath?: string, folder?: string): string =>
  existingPath || ['User', presetFolderName(folder), tavroFileName(name) + PRESET_EXTENSION].filter(Boolean).join('/');

export const withForwardSlashes = (path: string) => path.replaceAll('\\', '/');

/** The part of a full path below the product folder, which identifies a preset on any machine. */
export const presetLocation = (path: string): string | null =>
  /\/Virela\/((?:Factory|User)\/.*)$/.exec(withForwardSlashes(path))?.[1] ?? null;
