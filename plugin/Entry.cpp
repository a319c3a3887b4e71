/*
 * Exports the entry table under the name CLAP hosts look up.
 */
#include "plugin/Factory.h"

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = virela::kPluginEntry;
