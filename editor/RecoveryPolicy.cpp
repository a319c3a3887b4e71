#include "editor/RecoveryPolicy.h"

#include <array>

namespace virela {
namespace {

using namespace std::chrono_literals;

constexpr int kMaxBrowserRestarts = 3;
constexpr std::array kReloadDelays{0ms, 500ms, 1000ms, 2000ms, 4000ms, 8000ms};
// A page that ran this long was sound, and its failure starts a new count.
constexpr double kHealthySeconds = 30.0;

}  // namespace

bool RecoveryPolicy::takeBrowserRestart() {
    if (browserRestarts_ == kMaxBrowserRestarts) return false;
    ++browserRestarts_;
    return true;
}

std::optional<std::chrono::milliseconds> RecoveryPolicy::takeReloadDelay(double now) {
    if (now - lastRendererFailure_ >= kHealthySeconds) rendererAttempts_ = 0;
    lastRendererFailure_ = now;
    rendererGaveUp_ = rendererGaveUp_ || rendererAttempts_ == std::ssize(kReloadDelays);
    if (rendererGaveUp_) return std::nullopt;
    return kReloadDelays[rendererAttempts_++];
}

}  // namespace virela
