/*
 * Works out the editor's size in pixels as the base size times a zoom step times the display
 * scale, and corrects the height of sizes that come from elsewhere.
 */
#include "editor/SizePolicy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "base/Saturate.h"

namespace virela {
namespace {

constexpr std::array kZoomSteps{1.0, 1.2, 1.4, 1.6, 1.8, 2.0};
constexpr double kWorkAreaShare = 0.75;
constexpr double kRoundingSlack = 1e-9;

// Dividing by the scale makes the steps comparable on any display. A work area of 1920 by 1080 at
// scale 1 has room for min(1.71, 1.69), which gives step 1.6. Where even 1.0 has no room, 1.0 is
// still the answer.
double largestStep(PixelSize workArea, double scale) {
    const double room = std::min(workArea.width / scale * kWorkAreaShare / kBaseEditorSize.width,
                                 workArea.height / scale * kWorkAreaShare / kBaseEditorSize.height);
    double largest = kZoomSteps.front();
    for (const double step : kZoomSteps)
        if (step <= room + kRoundingSlack) largest = step;
    return largest;
}

// Window systems and the saved state count pixels in signed integers.
std::uint32_t toPixels(double length) {
    return static_cast<std::uint32_t>(std::max(saturateCast<int>(length + 0.5), 1));
}

}  // namespace

std::optional<PixelSize> chooseEditorSize(const SizeFacts& facts) {
    const auto& [current, lastComputed, chosenByUser, workArea, scale] = facts;
    const bool fits = !workArea || (current.width <= workArea->width && current.height <= workArea->height);
    // A size that is neither the base nor the last computed one counts as chosen, even without the
    // flag.
    if (fits && (chosenByUser || (current != kBaseEditorSize && current != lastComputed))) return std::nullopt;

    const double step = workArea ? largestStep(*workArea, scale) : 1.0;
    return PixelSize{toPixels(kBaseEditorSize.width * step * scale), toPixels(kBaseEditorSize.height * step * scale)};
}

PixelSize withEditorProportions(PixelSize size) {
    constexpr double kAspect = static_cast<double>(kBaseEditorSize.width) / kBaseEditorSize.height;
    // A width of 1000 gives 571, so heights from 570 to 572 stay as they are.
    const auto height = saturateRound<std::int64_t>(size.width / kAspect);
    if (std::abs(height - size.height) > 1) size.height = static_cast<std::uint32_t>(height);
    return size;
}

}  // namespace virela
