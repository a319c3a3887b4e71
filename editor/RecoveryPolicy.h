#pragma once

#include <chrono>
#include <optional>

namespace virela {

// How often, and how soon, one editor tries again after its browser has failed.
class RecoveryPolicy {
public:
    // Counts a restart of the whole view, if one is left.
    bool takeBrowserRestart();

    // The delay before the page is reloaded after a renderer failure at `now` seconds. Nothing once it has failed too
    // often in a row, and from then on.
    std::optional<std::chrono::milliseconds> takeReloadDelay(double now);

private:
    int browserRestarts_ = 0;
    int rendererAttempts_ = 0;
    double lastRendererFailure_ = 0.0;
    bool rendererGaveUp_ = false;
};

}  // namespace virela
