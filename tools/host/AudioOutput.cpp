/*
 * Calls a render function in blocks of at most kMaxFrames frames, from a sound card's callback or
 * from a timer thread. The constructor tries the card first and starts the thread only if that
 * fails, so one source drives the calls. Both go through fill, which expects the whole left
 * channel followed by the whole right one. Calls can begin before the constructor returns, so
 * whatever the render function uses must be ready by then.
 */
#include "tools/host/AudioOutput.h"

#include <RtAudio.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/Files.h"

namespace virela::host {

AudioOutput::AudioOutput(unsigned sampleRate, Render render) : render_(std::move(render)) {
    if (!startSoundCard(sampleRate))
        clock_ = std::jthread([this, sampleRate](const std::stop_token& stop) { runOnClock(stop, sampleRate); });
}

// Defined here because deleting card_ needs the complete RtAudio type. Members go in reverse
// order, so clock_ is stopped and joined and card_ is deleted before render_, which both of them
// call.
AudioOutput::~AudioOutput() = default;

bool AudioOutput::startSoundCard(unsigned sampleRate) {
    // RtAudio takes a plain function pointer, so the lambda captures nothing and gets the object
    // as user data. Returning 0 keeps the stream running.
    const RtAudioCallback onBuffer = [](void* out, void*, unsigned frames, double, RtAudioStreamStatus, void* self) {
        static_cast<AudioOutput*>(self)->fill(static_cast<float*>(out), frames);
        return 0;
    };
    // A sound server lists a device even where it cannot play, so each interface is tried in earnest.
    for (const RtAudio::Api api : {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA}) {
        // ALSA complains loudly on a machine without a card.
        if (api == RtAudio::LINUX_ALSA && platform::fileKind("/dev/snd") == platform::FileKind::NotFound) continue;
        try {
            card_ = std::make_unique<RtAudio>(api);
            card_->showWarnings(false);
            if (card_->getDeviceCount() == 0) continue;

            RtAudio::StreamParameters output;
            output.deviceId = card_->getDefaultOutputDevice();
            output.nChannels = 2;
            RtAudio::StreamOptions options;
            // Without the non-interleaved flag the samples would alternate between left and right,
            // and fill would split them wrongly.
            options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_SCHEDULE_REALTIME;
            options.streamName = "Virela";
            // Passed by address: RtAudio writes back the size it settled on.
            unsigned frames = kMaxFrames;
            const std::string name = card_->getDeviceInfo(output.deviceId).name;
            card_->openStream(&output, nullptr, RTAUDIO_FLOAT32, sampleRate, &frames, onBuffer, this, &options);
            card_->startStream();
            // Set only once the stream has started, so a failed try leaves the name empty.
            deviceName_ = name.empty() ? RtAudio::getApiDisplayName(api) : name;
            return true;
        } catch (const RtAudioError&) {
            continue;
        }
    }
    card_.reset();
    return false;
}

// The card may have chosen a larger buffer than it was asked for.
void AudioOutput::fill(float* channels, unsigned frames) {
    // With 600 frames the blocks are 256, 256 and 88, and the right channel starts at sample 600.
    for (unsigned done = 0; done < frames; done += kMaxFrames) {
        const unsigned count = std::min(kMaxFrames, frames - done);
        render_({channels + done, count}, {channels + frames + done, count});
    }
}

void AudioOutput::runOnClock(const std::stop_token& stop, unsigned sampleRate) {
    // The conversion to nanoseconds comes before the division, which is a whole-number one: 256
    // frames at 48000 Hz give 5,333,333 ns, where whole seconds would give 0.
    const std::chrono::nanoseconds period = std::chrono::nanoseconds(std::chrono::seconds(kMaxFrames)) / sampleRate;
    std::array<float, 2 * kMaxFrames> channels;
    // The due time advances by the period and not from the moment of waking, so late wake-ups do
    // not add up. The rendered samples are dropped.
    for (auto due = std::chrono::steady_clock::now(); !stop.stop_requested();
         std::this_thread::sleep_until(due += period))
        fill(channels.data(), kMaxFrames);
}

}  // namespace virela::host
