/*
 * Checks Tuning and MtsClient against a test library that plays the part of a tuning master. The
 * fixture opens that library by the same path as the Tuning it checks, so calls such as setPresent
 * and describe change what the Tuning sees. Changes arrive through intake, which hz() runs before
 * it looks up a key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/tuning/Tuning.h"
#include "platform/Folders.h"
#include "platform/SharedLibrary.h"

namespace virela::test {
namespace {

class Mts : public testing::Test {
protected:
    Mts() { setPresent(true); }
    // This body runs before the members are destroyed, so master is still open for the call.
    ~Mts() override { master.find<void()>("reset")(); }

    void setPresent(bool present) { master.find<void(bool)>("setPresent")(present); }
    int clientCount() { return master.find<int()>("clientCount")(); }

    double hz(int key, int channel = kAnyChannel) {
        tuning.intake({.ratioLock = true}, inputs);
        return inputs.keys->keyToFrequency(key, channel);
    }

    const std::string path = platform::moduleFolder() + "/mts_master.library";
    const platform::SharedLibrary master{path};
    Tuning tuning{path};
    TuningInputs inputs;
};

TEST_F(Mts, AMasterOverridesTheLocalScaleForAsLongAsItIsThere) {
    tuning.installScale({.count = 1, .period = 3.0, .mapSize = 1});
    // Five of ten equal steps above key 60 at 300 Hz are half an octave. Key 70 would be at 600 Hz
    // on that scale, so 900 shows that channel 3 has a tuning of its own.
    EXPECT_NEAR(hz(65), 300.0 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(hz(70, 3), 900.0, 1e-9);
    EXPECT_EQ(inputs.pitchSet->count, 10);

    const TuningInfo info = tuning.getTuningInfo();
    EXPECT_EQ(info.source, TuningSource::Master);
    EXPECT_EQ(std::tuple(info.scale.count, info.scale.period, info.scale.name.view()), std::tuple(10, 2.0, "Ten"));

    EXPECT_TRUE(tuning.shouldFilterNote(61, 0) && tuning.shouldFilterNote(62, 3));
    EXPECT_FALSE(tuning.shouldFilterNote(62, 0) || tuning.shouldFilterNote(61, 3));

    setPresent(false);
    // The local scale has one note and a period of 3, so one key up triples the frequency.
    EXPECT_NEAR(hz(61), 3.0 * kReferenceHz, 1e-9);
    EXPECT_FALSE(tuning.isMtsConnected() || tuning.shouldFilterNote(61, 0));
}

TEST_F(Mts, ARetunedKeyReachesTheLockWithinEightBlocks) {
    tuning.setRatioLockDegrees(std::array{DegreePick{6, 0}});
    hz(60);
    master.find<void(int, double)>("retune")(66, 450.0);
    for (int block = 0; block < 8; ++block) hz(60);
    EXPECT_EQ(inputs.lockSet->ratios[0], 1.5);
}

TEST_F(Mts, ANewNamePeriodOrSizeAloneReachesTheEditor) {
    const auto describe = master.find<void(const char*, double, signed char)>("describe");
    const auto frame = std::make_unique<FeedFrame>();
    const auto shown = [&] {
        hz(60);
        tuning.fillFeed(*frame);
        const ScaleRecord& scale = frame->tuning.scale;
        return std::tuple(std::string(scale.name.view()), scale.period, scale.mapSize);
    };
    EXPECT_EQ(shown(), std::tuple("Ten", 2.0, 10));
    const std::tuple<const char*, double, signed char> descriptions[] = {
        {"Other", 2.0, 10}, {"Other", 3.0, 10}, {"Other", 3.0, 7}, {"Ten", 2.0, 10}};
    // The first three rows change one thing each, so a change test that overlooked that field
    // would leave the old value in the reused frame.
    for (const auto& [name, period, size] : descriptions) {
        describe(name, period, size);
        EXPECT_EQ(shown(), std::tuple(name, period, size));
    }
}

TEST_F(Mts, AClientIsRegisteredForItsLifetime) {
    {
        const MtsClient second(path);
        EXPECT_EQ(clientCount(), 2);
    }
    EXPECT_EQ(clientCount(), 1);
}

// Hosts that scan plug-ins make instances on several threads at once.
class ThreadsMts : public Mts {};
TEST_F(ThreadsMts, ClientsMadeOnSeveralThreadsAreEachCounted) {
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([&] {
            // Each client is gone at the end of its turn, so the count has to come back to 1, the
            // fixture's own Tuning.
            for (int client = 0; client < 20; ++client) const MtsClient other(path);
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(clientCount(), 1);
}

}  // namespace
}  // namespace virela::test
