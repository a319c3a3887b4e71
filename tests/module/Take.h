/*
 * Gathers parameter values, state members and timed events through chained calls, then plays them
 * in a module that is made anew for every render. Times are in seconds and become frames when an
 * event is added, so the sample rate has to be set before the first event. Rendering leaves the
 * take as it was, so it can be rendered, changed and rendered again for comparison.
 */
#pragma once

#include <string>
#include <vector>

#include "model/Modulation.h"
#include "tests/support/Rig.h"
#include "tests/support/SavedData.h"
#include "tests/support/Signal.h"

namespace virela::test {

// A sound, loaded into the module as a saved project, and a performance on it. The sound starts as a dry sine that
// opens and closes at once.
struct Take {
    Values values{{kParamMix, 0},         {kParamNoise, 0},   {kParamFMIndex, 0},    {kParamFold, 1},
                  {kParamCutoffA, 20000}, {kParamSustain, 1}, {kParamAttack, 0.002}, {kParamRelease, 0.002}};
    // Follows a comma inside the JSON object that is built for the render, so it needs at least
    // one member and no braces.
    std::string stateMembers = R"("envFeel":2)";
    std::vector<hosting::Event> events;
    double sampleRate = Rig::kSampleRate;

    Take& set(const Values& settings) {
        for (const auto& [param, value] : settings) values[param] = value;
        return *this;
    }

    Take& route(int slot, ModSource source, ModTarget target, double amount) {
        const ModSlotParams ids = modSlotParams(slot);
        return set({{ids.source, indexOf(source)}, {ids.target, indexOf(target)}, {ids.amount, amount}});
    }

    Take& at(double seconds, hosting::Event event) {
        events.push_back(hosting::atFrame(frames(seconds), event));
        return *this;
    }

    // Events are listed in the order of the calls, not of time: after two notes in a row, the end
    // of the first stands before the start of the second.
    Take& note(int key, double velocity, double from = 0.0, double until = 100.0) {
        return at(from, hosting::noteOnEvent(key, velocity)).at(until, hosting::noteOffEvent(key));
    }

    Take& change(double seconds, int param, double plain) {
        return at(seconds, hosting::paramEvent(static_cast<clap_id>(param), paramToNormalized(param, plain)));
    }

    std::vector<float> render(double seconds, std::uint32_t bufferFrames = 256) const {
        Rig rig;
        EXPECT_TRUE(rig.loadState(blobHead(12, kParamCount, values, R"({"motionCables":1,)" + stateMembers + "}")));
        return rig.play(events, frames(seconds), bufferFrames, sampleRate);
    }

    Samples between(const std::vector<float>& audio, double from, double until) const {
        // Both ends are cut to whole frames before they are subtracted, so spans that adjoin in
        // time share no sample.
        return Samples(audio).subspan(frames(from), frames(until) - frames(from));
    }

    std::uint32_t frames(double seconds) const { return static_cast<std::uint32_t>(seconds * sampleRate); }
};

}  // namespace virela::test
