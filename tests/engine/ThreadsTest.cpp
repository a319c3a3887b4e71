/*
 * Runs a rendering thread against a main thread that edits the same engine, so that a thread
 * sanitizer or a wrong final state can reveal a faulty hand-over. AudioThread renders in a loop
 * from its construction to its destruction and counts the buffers it finishes. The main thread
 * makes its changes and waits on that count, so that rendering goes on between them. The first
 * test mixes random actions of many kinds; the second drags one parameter and the crossfader,
 * stops the thread and compares what is saved with what sounds. In both the rig must outlive the
 * thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "tests/engine/EngineRig.h"
#include "tests/engine/WavBytes.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

// Stands in for a host's audio thread: it renders and plays, automates and refreshes the feed until it is destroyed.
class AudioThread {
public:
    // Rendering starts at once, so the rig must be fully set up before this call; afterwards the
    // main thread may touch it only through calls meant to run beside the audio.
    explicit AudioThread(EngineRig& rig) : rig_(rig), thread_([this](std::stop_token stop) { run(stop); }) {}

    // Relaxed throughout, so that waiting orders nothing and so hides no race from the sanitizer.
    void waitForBuffers(int count) const {
        // The count is relative to now, and the buffer that completes it may have begun before the
        // call. Waiting for 1 therefore shows progress, not that a whole buffer has run since the
        // last edit.
        const int until = buffers_.load(std::memory_order_relaxed) + count;
        while (buffers_.load(std::memory_order_relaxed) < until) std::this_thread::yield();
    }

    bool heardSomething() const { return heard_.load(); }

private:
    void run(const std::stop_token& stop) {
        SynthEngine& engine = rig_.engine;
        for (int buffer = 0; !stop.stop_requested(); ++buffer) {
            // The transport plays for 180 of each 200 buffers, and its position jumps back to 0
            // every 100, so stops and song loops happen as well as plain running.
            engine.setTransport({buffer % 200 < 180, 140.0, buffer % 100 * 0.005}, 100);
            // Keys climb from 36 to 65 and start over, one every tenth buffer; the releases below
            // come every thirtieth, so up to three new notes overlap.
            if (buffer % 10 == 0) rig_.noteOn(36 + buffer / 10 % 30);
            if (buffer % 30 == 29) engine.noteOff(0, kWildcard);
            if (buffer % 7 == 0) {
                // The main thread edits this same parameter, so host automation and user edits
                // meet on it.
                engine.setParam(kParamResonanceA, buffer % 9 * 0.1);
                engine.snapshots().markHostParamChange(kParamResonanceA);
            }
            if (peak(rig_.renderFrames(100).left) > 1e-3) heard_.store(true, std::memory_order_relaxed);
            engine.postLoad().countDown(100);
            engine.refreshFeed(*rig_.feed);
            buffers_.fetch_add(1, std::memory_order_relaxed);
        }
    }

    EngineRig& rig_;
    std::atomic<int> buffers_{0};
    std::atomic<bool> heard_{false};
    // Declared last so that the atomics exist before the thread starts. On destruction it goes
    // first, and jthread then requests a stop and joins, so run never touches a member that is
    // gone.
    std::jthread thread_;
};

// Everything that the main thread can do to a running engine, each with values drawn anew.
std::vector<std::function<void()>> handOvers(EngineRig& rig, std::mt19937& random, const std::string& wavPath) {
    // The returned actions outlive this call. They hold copies of the path and the small helpers,
    // but refer to the rig, its engine and the random source, which the caller must keep alive.
    SynthEngine& e = rig.engine;
    // The limit must be above 0; the result runs from 0 to limit - 1. Built on it, unit yields 0
    // to 1 in steps of 0.001 with both ends included.
    const auto below = [&random](int limit) { return static_cast<int>(random() % limit); };
    const auto unit = [below] { return static_cast<float>(below(1001)) / 1000.0f; };
    const auto coin = [below] { return below(2) == 0; };
    const auto patch = [=, &rig] {
        PatchSlot slot = rig.patch({{kParamFold, 1 + 7 * unit()}, {kParamResonanceA, 0.9 * unit()}});
        slot.lanes[below(2)] = {.present = true, .stepCount = 1 + below(8), .steps = {unit(), unit(), unit()}};
        rig.engine.snapshots().fillUnsetPresetFields(slot);
        // Each patch takes a fresh generation, so two loads never carry the same number even when
        // their values agree.
        slot.generation = rig.engine.snapshots().nextGeneration();
        return slot;
    };
    // The draws include edge cases: a lane edit carries 0 to 8 steps, a trigger key is -1 or 0,
    // and the sample path is empty about half the time.
    return {
        [=, &rig] { rig.edit(kParamFold, 1 + 7 * unit()); },
        [=, &rig] { rig.edit(kParamResonanceA, 0.9 * unit()); },
        [=, &rig] { rig.edit(kParamCrossfader, unit()); },
        [=, &rig] {
            rig.edit(std::array{kParamOscType, kParamVoiceMode, kParamShapeMode}[below(3)], below(3));
        },
        [=, &rig] {
            rig.edit(std::array{kParamExpression, kParamLpg, kParamExprBendRange}[below(3)], below(2));
        },
        [=, &e] { e.snapshots().loadSnapshot(below(2), patch()); },
        [=, &e] { below(4) == 0 ? e.snapshots().clearSnapshot(below(2)) : e.snapshots().clearMarks(); },
        [=, &e] { e.snapshots().applyPendingParams(), e.snapshots().newestGeneration(e.fader().activeSide()); },
        [=, &e] { e.snapshots().takeSnapshotPushWanted(), e.snapshots().takeSnapshotMirror(0, kParamResonanceA); },
        [=, &e] { e.kit().loadKitPadFull(below(24), patch(), 40 + below(40), unit(), unit()); },
        [=, &e] { e.kit().setKitPadLevel(below(24), unit()), e.kit().clearKitPad(below(24)); },
        [=, &e] { e.kit().setAfxMode(coin()), e.kit().setKitBaseKey(30 + below(10)); },
        [=, &e] { e.kit().queuePadTrigger(below(24)); },
        [=, &e] { e.editLaneSteps(below(3), std::vector(below(9), unit())); },
        [=, &e] {
            e.editLaneTies(below(2), std::array{coin(), coin()}), e.setLaneTarget(1, below(5));
        },
        [=, &e] { e.lanes().setEnabled(below(3), below(4) != 0), e.lanes().setTriggerKey(below(3), below(2) - 1); },
        [=, &e] { e.lanes().setSeqRunMode(1, below(4)), e.snapshots().markMorphDirty(kFieldLaneRunMode + 1); },
        [=, &e] { e.lanes().storeSeqFreeRate(0, 50 * unit()), e.snapshots().markMorphDirty(kFieldLaneRate); },
        [=, &e] { e.lanes().setSeqDelay(0, unit(), below(3)), e.lanes().setSeqSyncDiv(0, below(19)); },
        [=, &e] { e.lanes().ratioModes().absolute.store(coin()), e.lanes().requestClear(); },
        [=, &e] { e.patterns().lineStep(below(1000)), e.patterns().setGroove({}); },
        [=, &e] {
            e.lfoShapes().setLfoShape(0, below(2), {true, 2, {}, {{{0, unit()}, {1, unit()}}}});
        },
        [=, &e] {
            e.tuning().installScale({.interval = {1.0, 1.1 + unit() / 2}, .count = 2, .mapSize = 2});
        },
        [=, &e] { e.tuning().clearTuning(); },
        [=, &e] {
            e.tuning().setRatioLockDegrees(std::array{DegreePick{0, 0}, DegreePick{below(2), 1}});
        },
        [=, &e] { e.samples().loadSample(coin() ? wavPath : ""); },
        [=, &e] { e.setRatioLocked(coin()), e.setGlideSmooth(coin()), e.setEnvFeel(coin()); },
        [=, &e] { e.setFilterLock(0, coin()), e.snapshots().markMorphDirty(kFieldFilterLock); },
        [=, &e] { e.setLfoEnabled(0, coin()), e.advanceLoadEpoch(), e.markDiscontinuity(); },
        [=, &e] { e.postLoad().open(e.sampleRate()), e.fader().requestReport(); },
        [=, &rig] {
            // The feed is read and a change taken from it here, on the main thread, while the
            // audio thread keeps refreshing it.
            EXPECT_TRUE(allFinite(rig.feed->frames.latest().voiceLevels));
            rig.feed->engineChanges[kParamCrossfader].take();
        },
    };
}

TEST(ThreadsEngine, EveryHandOverIsUsedWhileAnotherThreadRenders) {
    const TempFolder folder;
    const std::string wavPath =
        folder.write("grain.wav", wav(wavFormat(1, 1, 16) + chunk("data", std::string(2048, '\x20'))));
    EngineRig rig;
    ASSERT_EQ(rig.engine.samples().loadSample(wavPath), SampleStatus::Loaded);
    rig.cable(0, ModSource::Motion1, ModTarget::RatioSteps, 1.0);
    rig.cable(1, ModSource::Motion2, ModTarget::Fold, 0.5);
    rig.cable(2, ModSource::Lfo1, ModTarget::CutoffA, -0.2);

    // The fixed seed repeats the same sequence of actions on each run; only their timing against
    // the audio thread varies.
    std::mt19937 random(6);
    const auto actions = handOvers(rig, random, wavPath);
    // Declared after the rig and the actions, so it is destroyed first and rendering has stopped
    // before they go.
    const AudioThread audio(rig);
    for (int round = 0; round < 300; ++round) {
        for (int i = 0; i < 12; ++i) actions[random() % actions.size()]();
        // Without this wait all 3600 actions could be over before the audio thread had rendered
        // more than a few buffers.
        audio.waitForBuffers(1);
    }
    EXPECT_TRUE(audio.heardSomething());
}

TEST(ThreadsEngine, TheSavedSidesAreTheOnesThatSoundAfterADragAgainstRunningBlocks) {
    EngineRig rig({{kParamCrossfader, 0.5}});
    rig.loadSides(rig.patch({{kParamFold, 3}}), rig.patch({{kParamFold, 5}}));
    rig.renderBlocks();
    {
        // The inner scope ends the audio thread, so the blocks and checks after it run on this
        // thread alone.
        const AudioThread audio(rig);
        for (int i = 0; i < 3000; ++i) {
            // The crossfader moves in steps of 0.05 from 0.3 to 0.65, crossing the middle while
            // the fold is being dragged, so that the edits fall on both sides of it.
            if (i % 50 == 0) rig.edit(kParamCrossfader, 0.3 + i % 400 * 0.001), audio.waitForBuffers(1);
            rig.edit(kParamFold, 3.0 + i % 200 * 0.01);
        }
    }
    rig.renderBlocks();
    // Applies what the last blocks left pending; the snapshots read below would otherwise lack it.
    rig.engine.snapshots().applyPendingParams();
    for (const int side : {kSideA, kSideB}) {
        rig.edit(kParamCrossfader, side);
        rig.render(0.25);
        const double saved = rig.engine.snapshots().getSnapshot(side).value().value[kParamFold];
        // The feed shows the fold as 0 to 1 for a range of 1 to 8, so a saved fold of 3 appears as
        // 2/7.
        EXPECT_NEAR(1.0 + 7.0 * rig.frame().knobPositions.fold, saved, 1e-5);
    }
}

}  // namespace
}  // namespace virela::test
