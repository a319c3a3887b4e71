// Checks for everything that enters the page as JSON: preset files, stored state and the plug-in's calls.

export type JsonObject = Record<string, unknown>;

export const isObject = (value: unknown): value is JsonObject =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export const isIntegerIn = (value: unknown, min: number, max: number): value is number =>
  isNumber(value) && Number.isInteger(value) && value >= min && value <= max;

export const isString = (value: unknown): value is string => typeof value === 'string';

export const objectOf = (value: unknown): JsonObject => (isObject(value) ? value : {});

export const arrayOf = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

export const numberOr = <T>(value: unknown, fallback: T): number | T => (isNumber(value) ? value : fallback);

/** A finite number, with booleans read as 1 and 0. */
export const numberOrFlag = (value: unknown): number | undefined =>
  typeof value === 'boolean' ? Number(value) : numberOr(value, undefined);

export const oneOf = <T extends string>(value: unknown, choices: readonly T[]): T | undefined =>
  choices.find((choice) => choice === value);

/** The parsed text, or undefined when it is no JSON text. */
export function parseJson(text: unknown): unknown {
  try {
    return isString(text) ? JSON.parse(text) : undefined;
  } catch {
    return undefined;
  }
}

const SURROGATES = /[\uD800-\uDBFF][\uDC00-\uDFFF]|[\uD800-\uDFFF]/g;

/** The text with each half of a surrogate pair that lacks its other half replaced, so that it can be sent as UTF-8. */
export const wellFormed = (text: string): string =>
  text.replace(SURROGATES, (units) => (units.length === 2 ? units : '\uFFFD'));

function wellFormedMembers(_key: string, value: unknown): unknown {
  if (isString(value)) return wellFormed(value);
  if (!isObject(value) || Object.keys(value).every((key) => wellFormed(key) === key)) return value;
  return Object.fromEntries(Object.entries(value).map(([key, member]) => [wellFormed(key), member]));
}

/** Parses JSON text as JSON.parse does, throwing alike, with every text in it well formed. */
export const parseWellFormed = (text: string): unknown => JSON.parse(text, wellFormedMembers);

/** A list given as an array or as its JSON text. */
export function listOf(value: unknown): unknown[] | undefined {
  const list = isString(value) ? parseJson(value) : value;
  return Array.isArray(list) ? list : undefined;
}

/** Text without control characters, cut to a length. */
export const cleanText = (value: unknown, maxLength: number): string | undefined =>
  isString(value) ? value.replace(/\p{Cc}/gu, '').slice(0, maxLength) : undefined;

export const sameJson = (a: unknown, b: unknown): boolean => a === b || JSON.stringify(a) === JSON.stringify(b);

/** Whether two JSON values are the same but for rounding errors in their numbers. */
export function nearlySame(a: unknown, b: unknown, within = 1e-9): boolean {
  if (typeof a === 'number' && typeof b === 'number') return a === b || Math.abs(a - b) <= within;
  if (Array.isArray(a) && Array.isArray(b))
    return a.length === b.length && a.every((item, i) => nearlySame(item, b[i], within));
  if (!isObject(a) || !isObject(b) || Array.isArray(a) || Array.isArray(b)) return a === b;
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((key) => key in b && nearlySame(a[key], b[key], within));
}

export const keysOf = <T extends object>(object: T) => Object.keys(object) as (keyof T & string)[];

export const entriesOf = <T extends object>(object: T) =>
  Object.entries(object) as [keyof T & string, Required<T>[keyof T & string]][];

export const recordOf = <K extends string, V>(keys: readonly K[], value: (key: K) => V) =>
  Object.fromEntries(keys.map((key) => [key, value(key)])) as Record<K, V>;

/** The object without its undefined members, so that spreading it overrides only what it has. */
export const definedMembers = <T extends object>(object: T) =>
  Object.fromEntries(Object.entries(object).filter(([, value]) => value !== undefined)) as {
    [K in keyof T]?: NonNullable<T[K]>;
  };
