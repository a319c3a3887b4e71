/*
 * Renders the phrase offline, as fast as the plug-in can process it. One thread plays every part:
 * for each buffer it adds the events, processes, lets the plug-in idle, then interleaves and
 * writes the samples. A file that cannot be opened or written ends the run with an exception.
 */
#include "tools/host/Render.h"

#include <sndfile.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "base/NumberText.h"
#include "base/Saturate.h"

namespace virela::host {
namespace {

constexpr std::uint32_t kBufferFrames = 512;
// Lets the sound die away after the last bar; an explicit --seconds replaces the whole length,
// tail included.
constexpr double kTailSeconds = 3.0;

}  // namespace

void renderToFile(const Options& options, hosting::HostedPlugin& plugin) {
    const std::string& path = *options.renderTo;
    SndfileHandle file(path, SFM_WRITE, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, static_cast<int>(options.sampleRate));
    if (file.error()) throw std::runtime_error(path + ": " + file.strError());

    const double rate = options.sampleRate;
    const Phrase phrase(options.notes, rate);
    // The demo phrase fills four bars, so it gives 8 + 3 = 11 s, or 528000 frames at 48000 Hz.
    const double seconds = options.seconds.value_or(static_cast<double>(phrase.lengthInFrames()) / rate + kTailSeconds);
    const auto total = saturateRound<std::int64_t>(seconds * rate);
    plugin.activate(rate, kBufferFrames);

    std::array<float, kBufferFrames> left;
    std::array<float, kBufferFrames> right;
    std::array<float, 2 * kBufferFrames> interleaved;
    float peak = 0.0f;
    for (std::int64_t frame = 0; frame < total; frame += kBufferFrames) {
        // The last buffer may be shorter: 528000 frames are 1031 full buffers and 128 frames.
        const auto frames = static_cast<std::uint32_t>(std::min<std::int64_t>(kBufferFrames, total - frame));
        const clap_event_transport_t transport = transportAtFrame(frame, rate);
        phrase.addEvents(frame, frames, false, plugin.input());
        plugin.process(std::span(left).first(frames), std::span(right).first(frames), &transport);
        plugin.idle();

        for (std::uint32_t i = 0; i < frames; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
            peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
        }
        // The count is in frames, not samples, so a smaller result means a failed write.
        if (file.writef(interleaved.data(), frames) != frames) throw std::runtime_error(path + ": " + file.strError());
    }
    // The peak is relative to full scale: 1.0 is 0 dB and 0.5 about -6 dB. Silence gives the
    // logarithm of zero, minus infinity.
    std::cout << "Wrote " << path << ": " << formatFixed(seconds, 1) << " s, peak "
              << formatFixed(20.0 * std::log10(peak), 1) << " dB\n";
}

}  // namespace virela::host
