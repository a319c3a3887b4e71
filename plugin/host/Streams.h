#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/Clap.h"

// A host's stream may move any number of bytes in one call, so both repeat until the transfer is whole.
namespace virela {

bool writeWholeStream(const clap_ostream_t& stream, std::string_view bytes);

// Nothing when the stream reports an error or holds more than `maxBytes`.
std::optional<std::string> readWholeStream(const clap_istream_t& stream, std::size_t maxBytes);

}  // namespace virela
