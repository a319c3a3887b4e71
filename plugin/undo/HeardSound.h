#pragma once

#include <array>
#include <optional>

#include "model/Limits.h"
#include "model/Parameters.h"
#include "model/PatchSlot.h"

namespace virela {

class SynthEngine;

// What the user hears of a sound and sees of it on the page: the live values and the two morph sides, which play in
// place of a value that both of them hold.
struct HeardSound {
    ParamValues values{};
    std::array<std::optional<PatchSlot>, kSideCount> sides;
};

// Brings the main thread's sides up to date first. Main thread, under the state mutex.
HeardSound captureHeardSound(SynthEngine& engine);

// Whether the user could tell the two apart: values that play differ by no more than rounding does, and all else is
// equal. Where both sides play a value, the live value does not count.
bool soundsTheSame(const HeardSound& a, const HeardSound& b);

// Two values of a parameter that rounding, not the user, has set apart.
bool isUnnoticeableDifference(int index, double a, double b);

}  // namespace virela
