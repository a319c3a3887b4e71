#pragma once

namespace virela::vst3 {

// Keeps the instrument's module-wide start, which `clap_entry` makes, for as long as it lives: the first to take it
// starts the instrument, and the last to go ends it. The factory and every instance take it, since a host may let go of
// the factory while its instances live, and what an instance has begun (a rewrite of the factory bank) must go on.
class EntryUse {
public:
    EntryUse();
    ~EntryUse();
    EntryUse(const EntryUse&) = delete;
    EntryUse& operator=(const EntryUse&) = delete;
};

// The module's end: ends the instrument's start even while something still holds it, so that nothing of the
// instrument goes on into an unloaded module.
void endEntry();

}  // namespace virela::vst3
