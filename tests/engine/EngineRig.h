/*
 * Puts an engine into a known state, feeds it parameter values and notes, and renders its output
 * into plain vectors that the tests can measure. Values go in through set or edit, sound comes out
 * through renderFrames, on which the other render methods and play rely, and frame reads what the
 * engine reports for display. All of it acts on the one engine owned here, so each call carries on
 * from the state that the last one left, and a test's order of calls matters.
 */
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/SynthEngine.h"
#include "tests/support/Signal.h"

namespace virela::test {

using ParamList = std::initializer_list<std::pair<int, double>>;

struct Stereo {
    std::vector<float> left, right;
};

// A running engine that plays a dry, steady and nearly pure tone, so that whatever a test changes stands out.
class EngineRig {
public:
    static constexpr double kRate = 48000.0;
    static constexpr int kBuffer = 256;

    // The caller's values go in after the defaults and so override them, and all are in place
    // before the engine is prepared.
    explicit EngineRig(ParamList params = {}) {
        set({{kParamFold, 1}, {kParamFMIndex, 0}, {kParamCutoffA, 20000}, {kParamResonanceA, 0}, {kParamSustain, 1}});
        set({{kParamRelease, 0.02}, {kParamMix, 0}, {kParamNoise, 0}, {kParamGain, 0.5}});
        set(params);
        engine.prepare(kRate);
        engine.setProcessing(true);
    }

    void set(ParamList params) {
        for (const auto& [index, value] : params) engine.setParam(index, value);
    }

    // As the editor does it.
    void edit(int index, double value) {
        engine.setParam(index, value);
        engine.snapshots().markMorphDirty(index);
    }

    void cable(int slot, ModSource source, ModTarget target, double amount, double offset = 0.0) {
        const ModSlotParams ids = modSlotParams(slot);
        set({{ids.source, indexOf(source)}, {ids.target, indexOf(target)}, {ids.amount, amount}, {ids.offset, offset}});
    }

    // The current sound with some changes.
    PatchSlot patch(ParamList changes = {}) const {
        PatchSlot slot{.valid = true};
        // Every field counts as present, so nothing in such a patch is left open.
        slot.present.fill(true);
        for (int i = 0; i < kParamCount; ++i) slot.value[i] = engine.getParam(i);
        for (const auto& [index, value] : changes) slot.value[index] = value;
        return slot;
    }

    void loadSides(const PatchSlot& a, const PatchSlot& b) {
        engine.snapshots().loadSnapshot(kSideA, a);
        engine.snapshots().loadSnapshot(kSideB, b);
    }

    void startLane(int lane, LaneRunMode mode, std::vector<float> steps) {
        engine.setLaneSteps(lane, steps);
        engine.lanes().setSeqRunMode(lane, static_cast<int>(mode));
        engine.lanes().setEnabled(lane, true);
    }

    void noteOn(int key) {
        engine.noteOn(0, key, 0.8);
        engine.noteTrigger(key);
    }

    Stereo renderFrames(int frames, int bufferFrames = kBuffer) {
        Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
        // The last buffer takes what is left: 600 frames go in as 256, 256 and 88.
        for (int at = 0; at < frames; at += bufferFrames)
            engine.render(&out.left[at], &out.right[at], std::min(bufferFrames, frames - at));
        return out;
    }

    Stereo render(double seconds) { return renderFrames(static_cast<int>(seconds * kRate)); }
    void renderBlocks(int blocks = 1) { renderFrames(blocks * kBlockSize); }

    // The steady part of one note, after which the engine is silent again.
    Stereo play(int key) {
        noteOn(key);
        // The first 0.1 s holds the onset and is dropped; the 9600 frames after it are returned.
        render(0.1);
        Stereo steady = render(0.2);
        engine.allSoundOff();
        render(0.1);
        return steady;
    }

    static double pitchOf(const Stereo& sound) { return Spectrum(sound.left, kRate).peakHz(); }

    const FeedFrame& frame() {
        engine.refreshFeed(*feed);
        return feed->frames.latest();
    }

private:
    std::unique_ptr<SynthEngine> engine_ = std::make_unique<SynthEngine>();

public:
    // Refers to what engine_ owns, which has to be declared first because members are initialised
    // in the order of their declaration.
    SynthEngine& engine = *engine_;
    std::unique_ptr<UiFeed> feed = std::make_unique<UiFeed>();
};

}  // namespace virela::test
