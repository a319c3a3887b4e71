#pragma once

#include <set>
#include <utility>
#include <vector>

#include "tests/stress/Chance.h"
#include "tools/hosting/Events.h"

namespace virela::test {

// Everything that reaches the plug-in on the audio thread: a wild player, automation, and a transport that jumps.
class Performer {
public:
    explicit Performer(std::uint32_t seed);

    void queueEvents(hosting::EventList& input, std::uint32_t frames);
    // Null when the host gives none.
    const clap_event_transport_t* nextTransport(double seconds);
    // Lifts the pedal and ends each note by its own note-off, with nothing that would end them all.
    void letGo(hosting::EventList& input);

private:
    hosting::Event anyEvent();
    hosting::Event noteOn();
    hosting::Event noteOff();
    hosting::Event noteExpression();
    hosting::Event controller();
    hosting::Event tuning();
    std::uint8_t byte(int first, int count) { return static_cast<std::uint8_t>(first + chance_.below(count)); }

    Chance chance_;
    std::set<std::pair<int, int>> held_;  // channel and key
    std::vector<std::vector<std::uint8_t>> tunings_;
    double beats_ = 0.0;
    double tempo_ = 120.0;
    bool playing_ = true;
    clap_event_transport_t transport_{};
};

}  // namespace virela::test
