/*
 * Judges from the state left by the last block whether a new note starts afresh or the old one is
 * loud enough to go on as a tail. `noteEvents` compares the gate with `last`, so it has to run
 * before the block is rendered.
 */
#include "voice/Voice.h"

namespace virela {
namespace {

constexpr float kSoundingLevel = 0.01f;
constexpr float kSilentLevel = 1e-4f;
constexpr float kRingingStates = 0.001f;

// Below this frequency the retrigger's fade is shorter than half a cycle, so even a faint note would tick.
constexpr float kFaintNoteHz = 250.0f;
constexpr float kFaintNotePeak = 0.0003f;

void findGateEdges(const Block64& gate, bool wasOpen, NoteEvents& events) {
    int openSamples = 0;
    for (const float sample : gate) openSamples += sample > 0.0f;
    // All open after open, or all closed after closed, means no edge.
    if (openSamples == (wasOpen ? kBlockSize : 0)) return;

    for (int i = 0; i < kBlockSize; ++i) {
        const bool open = gate[i] > 0.0f;
        if (open && !wasOpen) {
            events.start = i;
            // The last start wins and cancels an earlier release: open at samples 10 to 19 and
            // again from 40 gives start 40 and no release.
            events.off = kNoSample;
        }
        if (!open && wasOpen) events.off = i;
        wasOpen = open;
    }
}

}  // namespace

void Voice::reset() {
    note = {};
    pitch = {};
    modulation = {};
    path = {};
    fold.reset();
    last = {};
}

NoteEvents Voice::noteEvents(const Block64& gate) const {
    NoteEvents events{.gateQuiet = path.amplifier.isQuiet()};
    findGateEdges(gate, last.gateOpen, events);
    if (!events.starts()) return events;

    events.velocity = clamp01(gate[events.start]);
    events.level = path.amplifier.level() * path.declick.gain();
    events.fromSilence = events.level < kSilentLevel;
    events.retrigger = events.level > kSilentLevel || path.filters.ringing() > kRingingStates;

    // At level 0.005 and last peak 0.001, a 100 Hz note counts as audible and leaves a tail, while
    // a 440 Hz one is restarted.
    const bool audible =
        events.level >= kSoundingLevel || (last.peak >= kFaintNotePeak && last.frequencyHz < kFaintNoteHz);
    events.restart = !audible;
    events.tailTaken = audible && events.retrigger;
    return events;
}

bool Voice::isSounding() const {
    return path.amplifier.plainLevel() >= kSoundingLevel || path.output.ringing() > kRingingStates;
}

}  // namespace virela
