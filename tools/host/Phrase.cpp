/*
 * Turns notes into on and off events at absolute frames, then hands each buffer the events that
 * fall inside it. The constructor does all the allocating and sorts nothing by time: addEvents
 * scans the whole list for each buffer, and the event list puts the events in order. Positions
 * come from the caller, so a Phrase holds no playing state.
 */
#include "tools/host/Phrase.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/Saturate.h"

namespace virela::host {
namespace {

// At a tempo of 120 a beat lasts 0.5 s and a bar of four beats 2 s.
constexpr double kBeatSeconds = 60.0 / kTempo;
constexpr double kBarSeconds = 4 * kBeatSeconds;

// Four chords, each a held bass note under a broken chord in eighths.
std::vector<Note> demoNotes() {
    constexpr std::array<std::array<int, 5>, 4> kChords{
        {{38, 57, 62, 65, 76}, {34, 58, 62, 65, 72}, {41, 57, 60, 67, 72}, {36, 55, 62, 64, 74}}};
    // Indices into a chord. The bass at index 0 is left out, as it is held beneath; eight steps in
    // a bar of 2 s are 0.25 s each.
    constexpr std::array kOrder{1, 2, 3, 4, 2, 3, 4, 3};
    constexpr double kStepSeconds = kBarSeconds / kOrder.size();

    std::vector<Note> notes;
    double bar = 0.0;
    for (const auto& chord : kChords) {
        notes.push_back({chord[0], bar, 0.9 * kBarSeconds, 0.8});
        for (std::size_t step = 0; step < kOrder.size(); ++step)
            notes.push_back(
                {chord[kOrder[step]], bar + step * kStepSeconds, 0.7 * kStepSeconds, step % 3 == 0 ? 0.85 : 0.6});
        bar += kBarSeconds;
    }
    return notes;
}

}  // namespace

Phrase::Phrase(std::vector<Note> notes, double sampleRate) {
    if (notes.empty()) notes = demoNotes();
    const auto frameAt = [&](double seconds) { return saturateRound<std::int64_t>(seconds * sampleRate); };

    // The releases come first, so that a key can be struck again in the frame in which it ends.
    for (const Note& note : notes) {
        const double end = note.start + note.length;
        moments_.push_back({frameAt(end), hosting::noteOffEvent(note.key)});
        // Rounds up to whole bars: an end at 2.3 s gives 4 s, and one at exactly 2 s stays there.
        // Any note makes this at least one bar, so the modulo in addEvents does not divide by
        // zero.
        length_ = std::max(length_, frameAt(std::ceil(end / kBarSeconds) * kBarSeconds));
    }
    for (const Note& note : notes)
        moments_.push_back({frameAt(note.start), hosting::noteOnEvent(note.key, note.velocity)});
}

void Phrase::addEvents(std::int64_t firstFrame, std::uint32_t frames, bool looping, hosting::EventList& events) const {
    for (const auto& [frame, event] : moments_) {
        std::int64_t offset = frame - firstFrame;
        // Only moments already past wrap round. With a loop of 96000 frames, an event at 100 and a
        // buffer from 95900, the offset -95800 becomes 200, which is frame 100 of the next pass. A
        // release at the very end of the loop therefore does not sound at frame 0 of the first
        // pass.
        if (looping && offset < 0) offset = floorMod(offset, length_);
        if (offset >= 0 && offset < frames) events.push(hosting::atFrame(static_cast<std::uint32_t>(offset), event));
    }
}

clap_event_transport_t transportAtFrame(std::int64_t frame, double sampleRate) {
    // The position runs on when the phrase loops: frame 48000 at 48000 Hz is 1 s, or beat 2.
    return hosting::transportAt(static_cast<double>(frame) / sampleRate / kBeatSeconds, kTempo, true);
}

}  // namespace virela::host
