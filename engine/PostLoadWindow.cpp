#include "engine/PostLoadWindow.h"

#include <algorithm>

#include "base/Saturate.h"

namespace virela {
namespace {

constexpr int kWindowCalls = 3;
constexpr double kWindowSeconds = 0.05;

// When the window is opened again in between, the fresh count stands.
void reduce(std::atomic<std::int64_t>& counter, std::int64_t amount) {
    std::int64_t seen = counter.load();
    if (seen > 0) counter.compare_exchange_strong(seen, std::max<std::int64_t>(seen - amount, 0));
}

}  // namespace

void PostLoadWindow::open(double sampleRate) {
    callsLeft_.store(kWindowCalls);
    framesLeft_.store(saturateRound(sampleRate * kWindowSeconds));
}

void PostLoadWindow::countDown(std::uint32_t frames) {
    reduce(callsLeft_, 1);
    // Flushes bring no frames, so among them the count of calls alone decides.
    const bool flushedOut = frames == 0 && callsLeft_.load() == 0;
    reduce(framesLeft_, flushedOut ? framesLeft_.load() : frames);
}

}  // namespace virela
