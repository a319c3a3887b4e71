// A parameter has four numeric forms that are easily confused, so three of them are distinct types. The fourth, the
// plain value in the parameter's own unit (Hz, seconds, ...), is an ordinary number.
import { clampUnit } from '../util/numbers';

declare const form: unique symbol;

/** Where a knob stands, 0..1, after its curve. */
export type Position = number & { readonly [form]: 'position' };

/** What travels to and from the plug-in: the plain value scaled linearly to 0..1. */
export type Wire = number & { readonly [form]: 'wire' };

/** A place in a list of choices, from 0. */
export type ListIndex = number & { readonly [form]: 'index' };

/** What the page keeps, and presets store in their morph sides: an index for list parameters, else a position. */
export type ControlValue = Position | ListIndex;

export const asPosition = (value: number) => clampUnit(value) as Position;
export const asWire = (value: number) => clampUnit(value) as Wire;
