// Options in the page's address, read once at start.
import { clamp } from '../util/numbers';

const parameters = new URLSearchParams(location.search);
const option = (name: string) => parameters.get(name) ?? undefined;

export const QUERY = {
  /** Latches help; a help key shows that entry first. */
  help: option('help'),
  startsOnBack: option('side') === 'back',
  env: option('env'),
  opensMpe: option('input') === 'mpe',
  /** Shows this module alone. */
  module: option('module'),
  /** The oscillator type to start with; 2 also offers Granular. */
  osc: clamp(parseInt(option('osc') ?? '', 10) || 0, 0, 2),
  offersKit: option('kit') === '1',
};
