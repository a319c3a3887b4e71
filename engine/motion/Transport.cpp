/*
 * Carries the song position on between host reports: update anchors it in beats and restarts the
 * frame count, advance counts on from there, and beginBlock turns both into the block's time.
 * Without a reported position the old anchor stays in use.
 */
#include "engine/motion/Transport.h"

#include <algorithm>
#include <cmath>

#include "base/Saturate.h"
#include "dsp/Block64.h"

namespace virela {
namespace {

constexpr double kMinTempo = 1.0;
constexpr double kMaxTempo = 1000.0;

}  // namespace

bool Transport::update(const HostTransport& host, std::uint32_t bufferFrames) {
    const double earlierBeatsPerFrame = beatsPerFrame();
    if (host.tempo && *host.tempo >= kMinTempo && *host.tempo <= kMaxTempo) block_.tempo = *host.tempo;
    playing_ = host.playing;
    if (!host.beats) return false;

    // Measured in beats, because a tempo change alone moves the song position in frames.
    const double tolerance = (2.0 * bufferFrames + kBlockSize) * std::max(earlierBeatsPerFrame, beatsPerFrame());
    // With 512-frame buffers the slack is 1024 frames plus one block, taken at the faster of the
    // old and new tempo.
    const bool jumped = playing_ && expectedBeats_ && std::abs(*host.beats - *expectedBeats_) > tolerance;

    beats_ = *host.beats;
    framesSinceTransport_ = 0;
    expectedBeats_ = playing_ ? std::optional(beats_ + bufferFrames * beatsPerFrame()) : std::nullopt;
    return jumped;
}

const BlockTime& Transport::beginBlock() {
    // Both edges compare with the previous block's flag, so they come before it is overwritten.
    block_.started = playing_ && !block_.playing;
    block_.stopped = !playing_ && block_.playing;
    block_.playing = playing_;
    block_.songBeats = beats_ + static_cast<double>(framesSinceTransport_) * beatsPerFrame();
    block_.songFrames = saturateRound<std::int64_t>(beats_ / beatsPerFrame()) + framesSinceTransport_;
    return block_;
}

void Transport::endBlock() { block_.sampleClock += kBlockSize; }

}  // namespace virela
