/*
 * Reads the matrix slots from a voice's parameters and answers questions about the resulting
 * routes. The parameter numbers become enum entries here, so later code can index by them without
 * checking the range again. The range helper serves the display, not the audio sums.
 */
#include "voice/matrix/ModRoute.h"

#include <algorithm>

namespace virela {
namespace {

// The parameters reach further than the lists do, and a number that names nothing counts as the first entry.
template <typename Choice>
Choice listedChoice(double value, int count) {
    const double rounded = value + 0.5;
    // The range is tested before the cast, so negative, oversized and NaN values all become entry
    // 0. With enough entries, 2.6 becomes 3.
    return static_cast<Choice>(rounded >= 0.0 && rounded < count ? saturateCast<int>(rounded) : 0);
}

bool isUnipolar(ModSource source) {
    return envelopeOfSource(source) || isStepSource(source) || source == ModSource::Velocity ||
           source == ModSource::Pressure;
}

}  // namespace

ModRoutes readModRoutes(const VoiceParams& params) {
    constexpr int kModSideCount = static_cast<int>(ModSide::OnlyB) + 1;
    ModRoutes routes;
    for (int slot = 0; slot < kModSlotCount; ++slot) {
        const ModSlotParams ids = modSlotParams(slot);
        routes[slot] = {.source = listedChoice<ModSource>(params.voiceParamRead(ids.source), kModSourceCount),
                        .target = listedChoice<ModTarget>(params.voiceParamRead(ids.target), kModTargetCount),
                        .side = listedChoice<ModSide>(params.voiceParamRead(ids.side), kModSideCount),
                        .amount = params.voiceParamValue(ids.amount),
                        .offset = params.voiceParamValue(ids.offset)};
    }
    return routes;
}

bool isSourceRouted(const ModRoutes& routes, ModSource source) {
    return std::ranges::any_of(routes, [&](const ModRoute& route) {
        return route.source == source && route.isConnected() && route.target != ModTarget::RatioSteps;
    });
}

ModRange modRange(ModSource source, float amount, float offset) {
    if (source == ModSource::None) return {offset, offset};
    const float atLowest = isUnipolar(source) ? 0.0f : -amount;
    // Taking the minimum and maximum handles negative amounts. With an offset of 0.2, a bipolar
    // source at 0.5 spans -0.3 to 0.7, and a unipolar one at -0.5 spans -0.3 to 0.2.
    return {std::min(atLowest, amount) + offset, std::max(atLowest, amount) + offset};
}

}  // namespace virela
