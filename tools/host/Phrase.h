#pragma once

#include <cstdint>
#include <vector>

#include "tools/hosting/Events.h"

namespace virela::host {

inline constexpr double kTempo = 120.0;

struct Note {
    int key = 60;
    double start = 0.0;  // seconds
    double length = 1.0;
    double velocity = 0.8;
};

// Notes on a time line, handed out buffer by buffer.
class Phrase {
public:
    // Without notes it is the demo phrase.
    Phrase(std::vector<Note> notes, double sampleRate);

    // To the end of the bar in which the last note ends.
    std::int64_t lengthInFrames() const { return length_; }

    // Adds the events of the buffer that begins at `firstFrame`. Does not allocate.
    void addEvents(std::int64_t firstFrame, std::uint32_t frames, bool looping, hosting::EventList& events) const;

private:
    struct Moment {
        std::int64_t frame;
        hosting::Event event;
    };

    std::vector<Moment> moments_;
    std::int64_t length_ = 0;
};

// The running transport at a frame.
clap_event_transport_t transportAtFrame(std::int64_t frame, double sampleRate);

}  // namespace virela::host
