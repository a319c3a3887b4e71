#pragma once

#include <string>
#include <string_view>
#include <vector>

// Small inputs that the plug-in accepts, and that between them use most of each format.
namespace virela::test {

using Seeds = std::vector<std::string>;

Seeds stateSeeds();
Seeds stateJsonSeeds();
Seeds kitSeeds();
Seeds patchSeeds();
Seeds snapshotSeeds();
Seeds pageSeeds();
Seeds scalaSeeds();
Seeds wavSeeds();
Seeds midiFileSeeds();
Seeds midiTuningSeeds();
Seeds shapeSeeds();

// The messages that a page seed stands for. Each of its first lines is either a message as the page posts it, or a
// name, a space and a text, which spares the text its escapes.
std::vector<std::string> pageMessagesOf(std::string_view lines);

}  // namespace virela::test
