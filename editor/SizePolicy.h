#pragma once

#include <optional>

#include "platform/WebView.h"

namespace virela {

using platform::PixelSize;

inline constexpr PixelSize kBaseEditorSize{840, 480};

struct SizeFacts {
    PixelSize current;
    PixelSize lastComputed;
    bool chosenByUser = false;
    std::optional<PixelSize> workArea;
    double scale = 1.0;
};

// The largest step of the base size that leaves a quarter of the work area free. Nothing when the current size is
// someone's choice and still fits.
std::optional<PixelSize> chooseEditorSize(const SizeFacts& facts);

// Keeps the width and gives it the page's proportions, allowing a pixel for a host's own rounding.
PixelSize withEditorProportions(PixelSize size);

}  // namespace virela
