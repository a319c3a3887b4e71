#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/support/Rig.h"
#include "tests/vst3host/ShuffledHost.h"

namespace virela::test {
namespace {

constexpr int kBuffer = 128;
constexpr double kMono = 0.5, kLegato = 1.0;  // of the three voice modes

// What a fresh instance shows once it has loaded `state`.
double loadedValue(const std::string& state, Vst::ParamID id) {
    Vst3Rig fresh;
    EXPECT_TRUE(fresh.loadState(state));
    return fresh.controller->getParamNormalized(id);
}

// A host whose engine stops calling process while its transport stands, and never says so.
TEST(Vst3State, ASaveBetweenBuffersKeepsTheLastEditAndALoadWinsOverTheNext) {
    Vst3Rig rig;
    std::vector<float> left(kBuffer), right(kBuffer);
    rig.activate(48000, kBuffer);
    for (int i = 0; i < 3; ++i) rig.process(left, right);

    rig.controller->setParamNormalized(kParamVoiceMode, kMono);
    const std::string saved = rig.saveState();
    rig.controller->setParamNormalized(kParamVoiceMode, kLegato);
    ASSERT_TRUE(rig.loadState(saved));
    EXPECT_EQ(rig.controller->getParamNormalized(kParamVoiceMode), kMono);
    EXPECT_EQ(loadedValue(saved, kParamVoiceMode), kMono);

    // The host passes on the edit it had queued before the load: the load still wins.
    rig.changes.add(kParamVoiceMode, 0, kLegato);
    rig.process(left, right);
    rig.host.loop->turn();
    EXPECT_EQ(rig.controller->getParamNormalized(kParamVoiceMode), kMono);
    EXPECT_EQ(loadedValue(rig.saveState(), kParamVoiceMode), kMono);
}

// The host tells the controller of a value without queueing it, as it does to show what it reads back, after one
// that it queued. The queued edit is stale when the next buffer brings it, with a load between the two or not.
TEST(Vst3State, ALoadWinsOverEveryEditThatTheHostMayHaveQueuedBeforeIt) {
    for (const bool loadBetween : {false, true}) {
        Vst3Rig rig;
        std::vector<float> left(kBuffer), right(kBuffer);
        rig.activate(48000, kBuffer);
        rig.process(left, right);
        const std::string poly = rig.saveState();

        rig.controller->setParamNormalized(kParamVoiceMode, kMono);  // and queued for the next buffer
        if (loadBetween) {
            ASSERT_TRUE(rig.loadState(poly));
        }
        rig.controller->setParamNormalized(kParamVoiceMode, kLegato);
        ASSERT_TRUE(rig.loadState(poly));
        rig.changes.add(kParamVoiceMode, 0, kMono);
        rig.process(left, right);
        rig.host.loop->turn();
        EXPECT_EQ(rig.controller->getParamNormalized(kParamVoiceMode), 0.0) << "load between: " << loadBetween;
    }
}

// A drag tells the controller of many values within one buffer, and the host queues them all for the next. None of
// them may win over a load that came between.
TEST(Vst3State, ALoadWinsOverEveryValueOfADragToldBeforeIt) {
    constexpr double kLoaded = 0.25;
    for (const int told : {1, 5, 24}) {
        Vst3Rig rig;
        rig.controller->setParamNormalized(kParamCutoffA, kLoaded);
        const std::string loaded = rig.saveState();
        std::vector<float> left(4096), right(4096);
        rig.activate(48000, 4096);
        rig.process(left, right);
        const auto dragged = [](int step) { return 0.5 + step / 64.0; };
        for (int step = 0; step < told; ++step) rig.controller->setParamNormalized(kParamCutoffA, dragged(step));
        ASSERT_TRUE(rig.loadState(loaded));
        for (int step = 0; step < told; ++step) rig.changes.add(kParamCutoffA, 0, dragged(step));
        rig.process(left, right);
        rig.host.loop->turn();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), kLoaded, 1e-6) << told << " values told";
        EXPECT_NEAR(loadedValue(rig.saveState(), kParamCutoffA), kLoaded, 1e-6) << told << " values told";
    }
}

// The edit lands while the last buffer is under way, and the host stops processing before another buffer could carry
// it. A later edit, made while stopped, must not leave the first one behind.
TEST(Vst3State, AnEditMadeDuringTheLastBufferOutlastsTheStop) {
    Vst3Rig rig;
    std::vector<float> left(kBuffer), right(kBuffer);
    rig.activate(48000, kBuffer);
    rig.process(left, right);

    rig.controller->setParamNormalized(kParamVoiceMode, kMono);
    rig.process(left, right);  // the buffer under way, queued before the edit
    ASSERT_EQ(rig.processor->setProcessing(false), kResultOk);
    rig.controller->setParamNormalized(kParamFold, 0.25);
    rig.host.loop->turn();
    EXPECT_EQ(rig.controller->getParamNormalized(kParamVoiceMode), kMono);
    EXPECT_EQ(loadedValue(rig.saveState(), kParamVoiceMode), kMono);
}

// Edits and saves `saves` times, and reads each save back with `reader`, which must find the edit made just before it.
void expectEachSaveHoldsTheEditJustMade(Vst3Rig& rig, Vst3Rig& reader, int saves) {
    for (int save = 1; save <= saves; ++save) {
        const double fold = save / double(saves + 1);
        rig.controller->setParamNormalized(kParamFold, fold);
        ASSERT_TRUE(reader.loadState(rig.saveState()));
        EXPECT_NEAR(reader.controller->getParamNormalized(kParamFold), fold, 1e-12) << "save " << save;
    }
}

// The save comes on the main thread while the audio thread renders, as when a host saves during playback.
TEST(ThreadsVst3State, ASaveWhileBuffersRunKeepsTheEditJustMade) {
    constexpr int kSaves = 40;
    Vst3Rig rig, reader;
    rig.activate(48000, kBuffer);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left(kBuffer), right(kBuffer);
        while (!done.load()) rig.process(left, right);
    });
    expectEachSaveHoldsTheEditJustMade(rig, reader, kSaves);
    done.store(true);
    audio.join();
}

// A host that saves while it plays, with an edit just made each time, must hear no buffer go silent for it, and each
// save holds its edit. Hosts often ask for several buffers in a row, so the next one may well begin during the save.
TEST(ThreadsVst3State, ASaveWhilePlayingSilencesNoBuffer) {
    constexpr int kSaves = 200;
    constexpr int kBuffersBeforeSaves = 8;  // the note's attack is over
    Vst3Rig rig, reader;
    rig.activate(48000, kBuffer);
    rig.events.events = {{.type = Vst::Event::kNoteOnEvent, .noteOn = {0, 57, 0.0f, 0.75f, 0, -1}}};
    std::atomic<int> rendered{0}, silent{0};
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left(kBuffer), right(kBuffer);
        while (!done.load()) {
            rig.process(left, right);
            const bool quiet = std::ranges::all_of(left, [](float sample) { return sample == 0.0f; });
            if (rendered.fetch_add(1) >= kBuffersBeforeSaves && quiet) silent.fetch_add(1);
        }
    });
    while (rendered.load() < kBuffersBeforeSaves) std::this_thread::yield();
    expectEachSaveHoldsTheEditJustMade(rig, reader, kSaves);
    done.store(true);
    audio.join();
    EXPECT_GT(rendered.load(), kBuffersBeforeSaves + kSaves / 10);
    EXPECT_EQ(silent.load(), 0) << "of " << rendered.load() << " buffers";
}

TEST(Vst3State, AControllerShowsWhatIsSavedAndLoadedInAnyOrderOfCalls) {
    constexpr std::uint32_t kSeeds = 24;
    constexpr int kStepsPerSeed = 150;
    for (std::uint32_t seed = 1; seed <= kSeeds && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ShuffledHost(seed).run(kStepsPerSeed);
    }
}

}  // namespace
}  // namespace virela::test
