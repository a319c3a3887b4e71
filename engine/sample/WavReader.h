#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/SampleBuffer.h"

namespace virela {

// Mixes a WAV file of 16, 24 or 32-bit integers or of 32-bit floats down to mono, or refuses it. A file that is too
// long or cut short gives the frames that fit or that are there.
std::optional<SampleBuffer> parseWav(std::string_view bytes);

// The same for a UTF-8 path, which has to name a regular file.
std::optional<SampleBuffer> loadWav(const std::string& path);

}  // namespace virela
