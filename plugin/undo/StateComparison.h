#pragma once

#include <bitset>
#include <string_view>

#include "model/Limits.h"
#include "model/Parameters.h"

namespace virela {

// Whether two saved states hold the same work. Generations, the editor's look and size and the preset's name do not
// count.
bool stateBlobsEqual(std::string_view a, std::string_view b);

// The same, but numbers that only rounding sets apart count as equal: the user neither sees nor hears a difference.
bool stateBlobsAlike(std::string_view a, std::string_view b);

// The side values that the plug-in has sent to the page: bit `side * kParamCount + index`.
using PushedSnapshotParams = std::bitset<kSideCount * kParamCount>;

// True when the page's new UI state differs from its last one only by values that the plug-in itself pushed.
bool stateDocsEqual(std::string_view previous, std::string_view next, const PushedSnapshotParams& pushed);

}  // namespace virela
