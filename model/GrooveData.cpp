/*
 * Decides whether a groove keeps the rules that its fields state, stopping at the first broken
 * one; with no notes, the other fields are not looked at.
 */
#include "model/GrooveData.h"

#include <algorithm>
#include <cmath>

#include "base/Text.h"

namespace virela {
namespace {

bool isGrooveName(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) { return c == ' ' || isDigit(c) || isUpper(c); });
}

}  // namespace

bool GrooveData::isValid() const {
    if (noteCount == 0) return true;
    if (noteCount < 0 || noteCount > kMaxNotes || !isGrooveName(name.view())) return false;
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(lengthBeats >= kBeatsPerBar && lengthBeats <= kMaxBeats)) return false;
    if (std::fmod(lengthBeats, kBeatsPerBar) != 0.0f) return false;
    for (int i = 0; i < noteCount; ++i) {
        const bool inOrder = i == 0 ? noteStart[i] >= 0.0f : noteStart[i] > noteStart[i - 1];
        if (!(inOrder && noteStart[i] < lengthBeats)) return false;
        // The length is not tied to the groove's end, so a late note may last beyond it.
        if (!(noteLength[i] > 0.0f && noteLength[i] <= kMaxBeats)) return false;
        if (noteVelocity[i] < 1 || noteVelocity[i] > 127) return false;
    }
    return true;
}

}  // namespace virela
