#pragma once

#include <string>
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

}  // namespace virela::test
