import { SLOT_SOURCES, type SlotSource } from '../params';
import { sourceColour } from '../theme/colours';

export const colourOf = (source: SlotSource) => sourceColour(SLOT_SOURCES.indexOf(source));
