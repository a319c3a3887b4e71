#pragma once

#include "tools/host/Options.h"

namespace virela::host {

// Plays the notes once into a stereo WAV file of 32-bit floats, and says what it wrote.
void renderToFile(const Options& options, hosting::HostedPlugin& plugin);

}  // namespace virela::host
