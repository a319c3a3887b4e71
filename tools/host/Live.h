#pragma once

#include "tools/host/Options.h"

namespace virela::host {

// Plays from a MIDI input, or else loops the phrase, and shows the editor where there is a display. Returns when the
// window is closed, the time is up or the program is interrupted.
void playLive(const Options& options, hosting::HostedPlugin& plugin);

}  // namespace virela::host
