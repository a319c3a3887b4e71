#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Rig.h"
#include "tests/vst3host/Vst3Rig.h"
#include "vst3/OutputEvents.h"

// Hosts that tell the controller of an edit at once and pass it on to the processor only some buffers later, and that
// send the instrument's own changes back as late.
namespace virela::test {
namespace {

constexpr double kSame = 1e-9;  // a value's round trip through its plain units
constexpr int kLongestLag = 8;  // in buffers

double savedValue(const Vst3Rig& reader, const std::string& state, Vst::ParamID id) {
    EXPECT_TRUE(reader.loadState(state));
    return reader.controller->getParamNormalized(id);
}

void play(Vst3Rig& rig, int32 frames) {
    std::vector<float> left(frames), right(frames);
    rig.process(left, right);
}

// A MIDI controller that Cutoff A learned moves to each position in a buffer of its own. Gives what the instrument
// reported of each move.
std::vector<double> moveTheCutoffsController(Vst3Rig& rig, std::initializer_list<int> positions) {
    std::vector<double> reported;
    for (const int position : positions) {
        rig.changes.add(rig.controllerId(0, 74), 0, position / 127.0);
        play(rig, 256);
        EXPECT_EQ(rig.reported.queues.size(), 1u);
        reported.push_back(rig.reported.queues.empty() ? std::nan("") : rig.reported.queues[0].points.back().second);
    }
    return reported;
}

// Saves on another thread while the main thread goes on playing, as a host's autosave does.
std::string saveElsewhere(Vst3Rig& rig, int32 frames) {
    std::string state;
    std::atomic<bool> done{false};
    std::thread saver([&] {
        state = rig.saveState();
        done.store(true);
    });
    while (!done.load()) {
        play(rig, frames);
        std::this_thread::yield();
    }
    saver.join();
    return state;
}

// Told to the controller now, queued for the processor some buffers later, and a save in between: after an idle or
// not, on the thread that plays or on another.
TEST(ThreadsVst3LateHost, ASaveBetweenTellingAndQueueingHoldsTheEdit) {
    constexpr double kEdit = 0.8125;
    for (int lag = 1; lag <= kLongestLag; ++lag) {
        for (const bool idleBetween : {false, true}) {
            for (const bool elsewhere : {false, true}) {
                SCOPED_TRACE("lag " + std::to_string(lag) + (idleBetween ? ", idle" : "") +
                             (elsewhere ? ", saved on another thread" : ", saved on the thread that plays"));
                Vst3Rig rig, reader;
                rig.activate(48000, 256);
                play(rig, 256);
                rig.controller->setParamNormalized(kParamCutoffA, kEdit);
                for (int buffer = 0; buffer < lag; ++buffer) play(rig, 256);
                if (idleBetween) rig.host.loop->turn();
                EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), kEdit, kSame);
                const std::string state = elsewhere ? saveElsewhere(rig, 256) : rig.saveState();
                EXPECT_NEAR(savedValue(reader, state, kParamCutoffA), kEdit, kSame) << "the save lost the edit";

                rig.changes.add(kParamCutoffA, 0, kEdit);  // the host passes it on at last
                play(rig, 256);
                rig.host.loop->turn();
                EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), kEdit, kSame);
                EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), kEdit, kSame);
            }
        }
    }
}

// Told before a load, and passed on by the host some buffers after it, at a buffer's first or last frame.
TEST(Vst3LateHost, ALoadWinsOverAnEditToldBeforeItWheneverTheHostPassesItOn) {
    constexpr double kLoaded = 0.25, kToldBefore = 0.875;
    for (const int32 frames : {1, 64, 4096}) {
        for (const int lag : {0, 1, 2, 3, 5, kLongestLag}) {
            for (const bool atLastFrame : {false, true}) {
                SCOPED_TRACE("frames " + std::to_string(frames) + ", lag " + std::to_string(lag) +
                             (atLastFrame ? ", last frame" : ", frame 0"));
                Vst3Rig rig, reader;
                rig.controller->setParamNormalized(kParamCutoffA, kLoaded);
                const std::string loaded = rig.saveState();
                rig.activate(48000, 4096);
                play(rig, frames);
                rig.controller->setParamNormalized(kParamCutoffA, kToldBefore);
                ASSERT_TRUE(rig.loadState(loaded));
                for (int buffer = 0; buffer < lag; ++buffer) play(rig, frames);
                rig.changes.add(kParamCutoffA, atLastFrame ? frames - 1 : 0, kToldBefore);
                play(rig, frames);
                play(rig, frames);
                rig.host.loop->turn();
                EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), kLoaded, kSame);
                EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), kLoaded, kSame);
            }
        }
    }
}

// The user sets a value, and sets it again after a load or after another value, while the host still holds the
// first copy. The host passes the copies on in order, the last only after a second load, which wins over it.
TEST(Vst3LateHost, ALoadWinsOverAValueToldAgainWhoseOlderCopyCameFirst) {
    constexpr double kLoaded = 0.25, kTold = 0.75, kBetween = 0.5;
    for (const bool loadBetween : {true, false}) {
        SCOPED_TRACE(loadBetween ? "told again after a load" : "told again after another value");
        Vst3Rig rig, reader;
        rig.controller->setParamNormalized(kParamCutoffA, kLoaded);
        const std::string loaded = rig.saveState();
        rig.activate(48000, 256);
        play(rig, 256);
        rig.controller->setParamNormalized(kParamCutoffA, kTold);
        if (loadBetween)
            ASSERT_TRUE(rig.loadState(loaded));
        else
            rig.controller->setParamNormalized(kParamCutoffA, kBetween);
        rig.controller->setParamNormalized(kParamCutoffA, kTold);
        rig.changes.add(kParamCutoffA, 0, kTold);
        play(rig, 256);
        ASSERT_TRUE(rig.loadState(loaded));
        if (!loadBetween) rig.changes.add(kParamCutoffA, 0, kBetween);
        rig.changes.add(kParamCutoffA, 1, kTold);
        play(rig, 256);
        play(rig, 256);
        rig.host.loop->turn();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), kLoaded, kSame);
        EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), kLoaded, kSame);
    }
}

// A host that passes on every value it was told, in order, when a buffer comes for them.
class QueueingHost {
public:
    explicit QueueingHost(Vst3Rig& rig) : rig_(rig) {}
    void tell(double value) {
        rig_.controller->setParamNormalized(kParamCutoffA, value);
        held_.push_back(value);
    }
    void passOn(std::size_t count) {
        for (; count > 0 && !held_.empty(); --count, held_.pop_front())
            rig_.changes.add(kParamCutoffA, 0, held_.front());
        play(rig_, 64);
    }
    void passOnAll() { passOn(held_.size()); }

private:
    Vst3Rig& rig_;
    std::deque<double> held_;
};

// The user sets a value, another and the first again, then, after a load, the first once more, while the host holds
// all four. The host passes the three from before the load on, the user sets another value, and the host stops. An
// edit made while stopped lasts when the host, started again, passes on the copies that it still held.
TEST(Vst3LateHost, ALoadKeepsCountOfTheCopiesThatTheHostStillHolds) {
    constexpr double kLoaded = 0.625, kTold = 0.5, kWhileStopped = 0.75;
    for (const bool load : {true, false}) {
        SCOPED_TRACE(load ? "a load" : "no load");
        Vst3Rig rig, reader, preset;
        preset.controller->setParamNormalized(kParamCutoffA, kLoaded);
        const std::string loaded = preset.saveState();
        rig.activate(48000, 64);
        play(rig, 64);
        QueueingHost host(rig);
        for (const double value : {kTold, 0.25, kTold}) host.tell(value);
        if (load) {
            ASSERT_TRUE(rig.loadState(loaded));
        }
        host.tell(kTold);
        host.passOn(3);
        host.tell(0.125);
        EXPECT_EQ(rig.processor->setProcessing(false), kResultOk);
        rig.controller->setParamNormalized(kParamCutoffA, kWhileStopped);
        rig.host.loop->turn();
        EXPECT_EQ(rig.processor->setProcessing(true), kResultOk);
        host.passOnAll();
        for (int buffer = 0; buffer < 3; ++buffer) play(rig, 64);
        rig.host.loop->turn();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), kWhileStopped, kSame);
        EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), kWhileStopped, kSame);
    }
}

// The same copies, but a second load comes before the host passed on the one told after the first: the second load
// wins over it.
TEST(Vst3LateHost, ASecondLoadWinsOverACopyToldAgainAfterTheFirst) {
    constexpr double kFirstLoaded = 0.25, kSecondLoaded = 0.625, kTold = 0.75;
    for (const bool firstLoad : {true, false}) {
        SCOPED_TRACE(firstLoad ? "two loads" : "one load");
        Vst3Rig rig, reader, preset;
        std::vector<std::string> states;
        for (const double value : {kFirstLoaded, kSecondLoaded}) {
            preset.controller->setParamNormalized(kParamCutoffA, value);
            states.push_back(preset.saveState());
        }
        rig.activate(48000, 64);
        play(rig, 64);
        QueueingHost host(rig);
        for (const double value : {kTold, 0.5, kTold}) host.tell(value);
        if (firstLoad) {
            ASSERT_TRUE(rig.loadState(states[0]));
        }
        host.tell(kTold);
        host.passOn(3);
        ASSERT_TRUE(rig.loadState(states[1]));
        host.passOnAll();
        for (int buffer = 0; buffer < 3; ++buffer) play(rig, 64);
        rig.host.loop->turn();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), kSecondLoaded, kSame);
        EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), kSecondLoaded, kSame);
    }
}

// A load stales what the host was told before it for as long as the host may still pass that on: not what a buffer
// brought already, however many loads follow, each after an edit of its own. Then the host's automation, for the
// processor alone, sets the first edit's value again: 20 buffers after one load, or well over a second after the edit.
TEST(Vst3LateHost, AValueThatTheHostPassedOnBeforeALoadIsNotStale) {
    constexpr double kLoaded = 0.125, kFirst = 0.5;
    constexpr std::array kEdits{kFirst, 0.25, 0.75, 0.375, 0.625};
    for (const int loads : {1, 5}) {
        SCOPED_TRACE(std::to_string(loads) + " loads");
        Vst3Rig rig;
        rig.controller->setParamNormalized(kParamCutoffA, kLoaded);
        const std::string loaded = rig.saveState();
        rig.activate(48000, 256);
        play(rig, 256);
        for (const double edit : std::span(kEdits).first(loads)) {
            rig.controller->setParamNormalized(kParamCutoffA, edit);
            rig.changes.add(kParamCutoffA, 0, edit);
            play(rig, 256);
            ASSERT_TRUE(rig.loadState(loaded));
            for (int buffer = 0; buffer < 20; ++buffer) play(rig, 256);
            rig.host.loop->turn();
            if (loads > 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        rig.changes.add(kParamCutoffA, 0, kFirst);
        play(rig, 256);
        rig.host.loop->turn();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), kFirst, kSame) << "the automation was dropped";
    }
}

// A drag of 40 moves, each told to the controller at once, which the host passes on four moves a buffer only once the
// drag is over (a fast mouse), after a save or a load, and within the buffers that it may lag by. No move takes back
// the save's last one or the load.
TEST(Vst3LateHost, ALongDragPassedOnAfterASaveOrALoadTakesNothingBack) {
    constexpr int kMoves = 40;
    const auto move = [](int index) { return 0.3 + index / 200.0; };
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "a load" : "a save");
        Vst3Rig rig, reader;
        rig.controller->setParamNormalized(kParamCutoffA, 0.125);
        const std::string loaded = rig.saveState();
        rig.activate(48000, 32);
        play(rig, 32);
        for (int index = 0; index < kMoves; ++index) rig.controller->setParamNormalized(kParamCutoffA, move(index));
        const double expected = load ? 0.125 : move(kMoves - 1);
        if (load)
            ASSERT_TRUE(rig.loadState(loaded));
        else
            EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), expected, kSame);
        for (int index = 0; index < kMoves; index += 4) {
            for (int next = index; next < index + 4; ++next) rig.changes.add(kParamCutoffA, next - index, move(next));
            play(rig, 32);
            ASSERT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), expected, kSame) << "after move " << index;
        }
        rig.host.loop->turn();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), expected, kSame);
    }
}

// A controller moves a parameter twice. The host sends the first change back, to the controller and then to the
// processor, after the instrument made the second.
TEST(Vst3LateHost, AnEchoOfTheInstrumentsOwnChangeNeverTakesBackANewerOne) {
    for (const int lag : {1, 3, kLongestLag}) {
        SCOPED_TRACE("lag " + std::to_string(lag));
        Vst3Rig rig, reader;
        rig.activate(48000, 256);
        play(rig, 256);
        const std::vector<double> reported = moveTheCutoffsController(rig, {10, 100});
        const double older = reported[0], newer = reported[1];
        rig.controller->setParamNormalized(kParamCutoffA, older);
        for (int buffer = 0; buffer < lag; ++buffer) play(rig, 256);
        rig.host.loop->turn();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), newer, kSame);
        EXPECT_NEAR(savedValue(reader, saveElsewhere(rig, 256), kParamCutoffA), newer, kSame);
        EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), newer, kSame);

        rig.changes.add(kParamCutoffA, 0, older);
        play(rig, 256);
        rig.host.loop->turn();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), newer, kSame);
        EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), newer, kSame);
    }
}

// The controller moves on in small steps, each soon after the last, until the host can no longer be sending back the
// moves made before them. Tells the controller of each report when the host sends them back.
void keepMovingTheCutoffsController(Vst3Rig& rig, bool sentBack) {
    constexpr int kSteps = 4;
    for (const int position : {120, 110, 100, 90}) {
        std::this_thread::sleep_for(vst3::HostLag::kTime / (kSteps - 1));
        for (std::uint64_t buffer = 0; buffer < vst3::HostLag::kBuffers / kSteps; ++buffer) play(rig, 256);
        for (const double report : moveTheCutoffsController(rig, {position}))
            if (sentBack) rig.controller->setParamNormalized(kParamCutoffA, report);
    }
    rig.host.loop->turn();
}

// A controller moves a parameter to one value and then another, and the host sets the first value again: its
// automation for the processor alone, or its user, told to the controller and queued with the next buffer or, once the
// controller has moved on for a while, some buffers later. That is the host's own edit, and reaches the instrument.
TEST(Vst3LateHost, AHostValueThatMeetsAnOlderReportIsNoEcho) {
    struct Case {
        const char* name;
        bool told;      // to the controller, before it is queued
        bool later;     // once the host can no longer be sending back the move away from it
        bool sentBack;  // the host told the controller of every report
        int buffersLate;
    };
    const Case cases[] = {
        {"automation for the processor alone", false, false, false, 0},
        {"a user edit, told to the controller too", true, false, false, 0},
        {"a user edit later, queued a buffer late", true, true, false, 1},
        {"a user edit later, queued two buffers late", true, true, false, 2},
        {"a user edit later, queued five buffers late", true, true, false, 5},
        {"a user edit later, the reports sent back, queued two buffers late", true, true, true, 2},
        {"automation later, the reports sent back", false, true, true, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Vst3Rig rig, reader;
        rig.activate(48000, 256);
        play(rig, 256);
        const std::vector<double> reported = moveTheCutoffsController(rig, {0, 127});
        ASSERT_NE(reported[0], reported[1]);
        if (test.sentBack)
            for (const double report : reported) rig.controller->setParamNormalized(kParamCutoffA, report);
        rig.host.loop->turn();
        if (test.later) keepMovingTheCutoffsController(rig, test.sentBack);
        if (test.told) rig.controller->setParamNormalized(kParamCutoffA, reported[0]);
        for (int buffer = 0; buffer < test.buffersLate; ++buffer) play(rig, 256);
        rig.changes.add(kParamCutoffA, 0, reported[0]);
        play(rig, 256);
        play(rig, 256);
        rig.host.loop->turn();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), reported[0], kSame);
        EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), reported[0], kSame) << "the edit was lost";
        EXPECT_NEAR(savedValue(reader, saveElsewhere(rig, 256), kParamCutoffA), reported[0], kSame)
            << "the edit was lost, saved on another thread";
    }
}

// The host's automation, for the processor alone, after a load or a save that met values which buffers had brought
// already: the user's clicks of a toggle in the host's editor, steps that the host told and queued, or the
// instrument's own report, sent back to the processor, or to the controller and passed on. None of those can still
// come from before, so the automation is the host's own and reaches the instrument, however many buffers later it
// comes.
TEST(Vst3LateHost, AutomationAfterALoadOrASaveThatMetValuesPassedOnAlready) {
    struct Case {
        const char* name;
        // Leaves the rig just before the automation, and gives the value that the instrument reported, if any.
        std::function<double(Vst3Rig&, const std::string& preset)> before;
        std::vector<int> buffersBetween;
        std::vector<double> automation;  // -1 for the value that the instrument reported
    };
    const auto toldAndQueued = [](Vst3Rig& rig, double value, int buffers) {
        rig.controller->setParamNormalized(kParamCutoffA, value);
        rig.changes.add(kParamCutoffA, 0, value);
        for (int buffer = 0; buffer < buffers; ++buffer) play(rig, 256);
    };
    const std::vector<Case> cases{
        {"two clicks passed on, then a load",
         [&](Vst3Rig& rig, const std::string& preset) {
             toldAndQueued(rig, 1.0, 2);
             toldAndQueued(rig, 0.0, 2);
             rig.host.loop->turn();
             EXPECT_TRUE(rig.loadState(preset));
             return 0.0;
         },
         {3, 8, 15, 20},
         {1.0}},
        {"steps told and queued, then a load",
         [&](Vst3Rig& rig, const std::string& preset) {
             for (const double step : {0.5, 0.75, 0.5, 0.75}) toldAndQueued(rig, step, 1);
             EXPECT_TRUE(rig.loadState(preset));
             return 0.0;
         },
         {3},
         {0.5, 0.75, 0.5, 0.75}},
        {"a click passed on, then a save before the next click's late copy",
         [&](Vst3Rig& rig, const std::string&) {
             toldAndQueued(rig, 1.0, 1);
             rig.controller->setParamNormalized(kParamCutoffA, 0.0);
             (void)rig.saveState();
             rig.changes.add(kParamCutoffA, 0, 0.0);
             play(rig, 256);
             return 0.0;
         },
         {1, 4, 15},
         {1.0}},
        {"the instrument's own report, sent back to the processor, then a load",
         [&](Vst3Rig& rig, const std::string& preset) {
             rig.changes.add(rig.controllerId(0, 74), 0, 1.0);
             play(rig, 256);
             EXPECT_EQ(rig.reported.queues.size(), 1u);
             const double reported = rig.reported.queues.empty() ? 0.0 : rig.reported.queues[0].points.back().second;
             rig.changes.add(kParamCutoffA, 0, reported);
             play(rig, 256);
             rig.host.loop->turn();
             EXPECT_TRUE(rig.loadState(preset));
             return reported;
         },
         {1, 4, 20},
         {-1.0}},
        {"the instrument's own report, sent back to the controller and passed on, then a load",
         [&](Vst3Rig& rig, const std::string& preset) {
             const double reported = moveTheCutoffsController(rig, {127})[0];
             toldAndQueued(rig, reported, 2);
             rig.host.loop->turn();
             EXPECT_TRUE(rig.loadState(preset));
             return reported;
         },
         {1, 4, 20},
         {-1.0}},
    };
    for (const Case& test : cases) {
        for (const int buffersBetween : test.buffersBetween) {
            SCOPED_TRACE(std::string(test.name) + ", " + std::to_string(buffersBetween) +
                         " buffers before the automation");
            Vst3Rig rig, reader, preset;
            preset.controller->setParamNormalized(kParamCutoffA, 0.25);
            const std::string presetState = preset.saveState();
            rig.activate(48000, 256);
            play(rig, 256);
            const double reported = test.before(rig, presetState);
            for (int buffer = 0; buffer < buffersBetween; ++buffer) play(rig, 256);
            rig.host.loop->turn();
            double value = 0.0;
            for (const double step : test.automation) {
                value = step < 0.0 ? reported : step;
                rig.changes.add(kParamCutoffA, 0, value);
                play(rig, 256);
                EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), value, kSame) << "automation dropped";
            }
            play(rig, 256);
            rig.host.loop->turn();
            EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), value, kSame);
            EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), value, kSame);
        }
    }
}

// A controller moves a parameter, and before the host sends that report back late, to the controller or to the
// processor, something newer replaces it: the user's edit, told and queued; the host's automation, which it also shows
// on the controller; or a load. The echo takes nothing back.
TEST(Vst3LateHost, ALateEchoAfterAHostValueOrALoadTakesNothingBack) {
    constexpr double kNewer = 0.25, kLoaded = 0.375;
    enum class Newer { UserEdit, ToldAutomation, Load };
    const std::pair<Newer, const char*> newers[] = {
        {Newer::UserEdit, "a user edit"}, {Newer::ToldAutomation, "automation"}, {Newer::Load, "a load"}};
    for (const auto& [newer, name] : newers) {
        for (const bool toProcessor : {false, true}) {
            for (const int lag : {1, 4, 12}) {
                SCOPED_TRACE(std::string(name) + (toProcessor ? ", echoed to the processor" : ", to the controller") +
                             " " + std::to_string(lag) + " buffers late");
                Vst3Rig rig, reader, preset;
                preset.controller->setParamNormalized(kParamCutoffA, kLoaded);
                const std::string loaded = preset.saveState();
                rig.activate(48000, 256);
                play(rig, 256);
                const double report = moveTheCutoffsController(rig, {127})[0];
                if (newer == Newer::Load) {
                    ASSERT_TRUE(rig.loadState(loaded));
                } else {
                    if (newer == Newer::UserEdit) rig.controller->setParamNormalized(kParamCutoffA, kNewer);
                    rig.changes.add(kParamCutoffA, 0, kNewer);
                    play(rig, 256);
                    if (newer == Newer::ToldAutomation) rig.controller->setParamNormalized(kParamCutoffA, kNewer);
                }
                for (int buffer = 1; buffer < lag; ++buffer) play(rig, 256);
                if (toProcessor)
                    rig.changes.add(kParamCutoffA, 0, report);
                else
                    rig.controller->setParamNormalized(kParamCutoffA, report);
                play(rig, 256);
                const double expected = newer == Newer::Load ? kLoaded : kNewer;
                EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), expected, kSame) << "taken back";
                rig.host.loop->turn();
                EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), expected, kSame);
            }
        }
    }
}

// A host that sends no buffers sends no late copies of them either. Once none has come for a while, or the host has
// stopped processing, what the instrument reported and what the user told give way on time alone: the user sets the
// value that a controller moved away from, or the host's automation, once buffers come again, sets the value of an
// edit that the user made before a newer one.
TEST(Vst3LateHost, OnceBuffersStopTheTimeAloneEndsEchoesAndEarlierEdits) {
    constexpr double kOld = 0.5, kNewer = 0.75;
    enum class Old { Report, ToldBeforeANewerEdit };
    const std::pair<Old, const char*> olds[] = {{Old::Report, "the controller's first position, set by the user"},
                                                {Old::ToldBeforeANewerEdit, "an edit told before a newer one"}};
    for (const auto& [oldKind, name] : olds) {
        for (const bool stopped : {false, true}) {
            SCOPED_TRACE(std::string(name) + (stopped ? ", processing stopped" : ", no buffers, not stopped"));
            Vst3Rig rig, reader;
            rig.activate(48000, 256);
            play(rig, 256);
            double old = kOld;
            if (oldKind == Old::Report) old = moveTheCutoffsController(rig, {0, 127})[0];
            if (stopped) rig.processor->setProcessing(false);
            if (oldKind != Old::Report) rig.controller->setParamNormalized(kParamCutoffA, kOld);
            rig.host.loop->turn();
            std::this_thread::sleep_for(2 * vst3::HostLag::kBuffersStoppedAfter);
            rig.host.loop->turn();
            if (oldKind == Old::Report) {
                rig.controller->setParamNormalized(kParamCutoffA, old);  // the user
            } else {
                rig.controller->setParamNormalized(kParamCutoffA, kNewer);
                EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), kNewer, kSame);
                std::this_thread::sleep_for(2 * vst3::HostLag::kBuffersStoppedAfter);
                if (stopped) rig.processor->setProcessing(true);
                rig.changes.add(kParamCutoffA, 0, kOld);  // the host's automation
            }
            play(rig, 256);
            rig.host.loop->turn();
            EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), old, kSame);
            EXPECT_NEAR(savedValue(reader, rig.saveState(), kParamCutoffA), old, kSame) << "the value was lost";
        }
    }
}

// The user clicks a toggle on the page on and then off, and the host keeps both edits to itself. Its automation may
// then turn the toggle on again: only the last edit can come back as an echo.
TEST(Vst3LateHost, AutomationAfterPageEditsThatTheHostKeptToItselfIsNoEcho) {
    HostObject host;
    vst3::HostLag lag;
    vst3::OutputEvents events(4, lag);
    const vst3::OutputEvents::Receiver receiver(events, nullptr);
    const auto push = [&](const hosting::Event& event) { receiver.list.try_push(&receiver.list, &event.header); };
    for (const double click : {1.0, 0.0}) {
        push({.gesture = {{sizeof(clap_event_param_gesture_t), 0, 0, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0}, 2}});
        push(hosting::paramEvent(2, click));
        push({.gesture = {{sizeof(clap_event_param_gesture_t), 0, 0, CLAP_EVENT_PARAM_GESTURE_END, 0}, 2}});
        events.reportGestures(host);
        lag.noteBufferDone();
    }
    for (int buffer = 0; buffer < 4; ++buffer) lag.noteBufferDone();
    EXPECT_FALSE(events.isEchoInBuffer(2, 1.0, 6)) << "the automation's 'on' taken for an echo of the first click";
    EXPECT_TRUE(events.isEchoInBuffer(2, 0.0, 6)) << "the last click";
}

// A seeded walk: a host whose buffers last 1 to 4096 frames, which passes each edit on `lag` buffers after telling the
// controller, at a buffer's first or last frame, idles, and saves and loads on the main thread and on others. Every
// save holds every edit made before it, and a load wins over the edits told before it, whenever they come.
class LateHost {
public:
    LateHost(std::uint32_t seed, int lag) : random_(seed), audioSeed_(seed * 7919u + 1u), lag_(lag) {
        rig_.activate(48000, 4096);
        for (const Vst::ParamID id : kKnown) known_[id] = rig_.controller->getParamNormalized(id);
        audio_ = std::thread([this] { playBuffers(); });
    }
    ~LateHost() {
        done_.store(true);
        audio_.join();
    }

    void run(int steps) {
        const std::function<void()> kinds[] = {
            [this] { edit(); },
            [this] { edit(); },
            [this] { edit(); },
            [this] { rig_.host.loop->turn(); },
            [this] { check(rig_.saveState(), "the main thread"); },
            [this] { check(saveOnAnotherThread(), "another thread"); },
            [this] { load(true); },
            [this] { load(false); },
            [this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(0, 40)(random_)));
            },
        };
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step)
            kinds[std::uniform_int_distribution<std::size_t>(0, std::size(kinds) - 1)(random_)]();
    }

private:
    static constexpr Vst::ParamID kKnown[] = {kParamFold, kParamCutoffA, kParamResonanceA, kParamFeedback};
    struct Pending {
        Vst::ParamID id;
        double value;
        bool atLast;
        int due;
    };

    void edit() {
        const Vst::ParamID id = kKnown[std::uniform_int_distribution<std::size_t>(0, std::size(kKnown) - 1)(random_)];
        const double value = std::uniform_int_distribution(0, 1000)(random_) / 1000.0;
        const bool atLast = std::bernoulli_distribution(0.5)(random_);
        const std::lock_guard lock(mutex_);
        rig_.controller->setParamNormalized(id, value);
        pending_.push_back({id, value, atLast, buffers_ + lag_});
        known_[id] = value;
    }

    // The main thread idles meanwhile.
    std::string saveOnAnotherThread() {
        std::string state;
        std::atomic<bool> finished{false};
        std::thread other([&] {
            state = rig_.saveState();
            finished.store(true);
        });
        for (int turn = 0; !finished.load(); ++turn) {
            if (turn % 50 == 0) rig_.host.loop->turn();
            std::this_thread::yield();
        }
        other.join();
        return state;
    }

    void load(bool onMainThread) {
        if (saved_.empty()) return;
        const auto& [state, values] = saved_[std::uniform_int_distribution<std::size_t>(0, saved_.size() - 1)(random_)];
        if (onMainThread) {
            EXPECT_TRUE(rig_.loadState(state));
        } else {
            std::thread other([&] { EXPECT_TRUE(rig_.loadState(state)); });
            other.join();
        }
        known_ = values;
    }

    void check(const std::string& state, const char* where) {
        EXPECT_TRUE(reader_.loadState(state));
        for (const auto& [id, value] : known_) {
            const double saved = reader_.controller->getParamNormalized(id);
            if (std::abs(saved - value) <= kSame) continue;
            ADD_FAILURE() << "a save on " << where << " holds " << saved << " for " << id << ", not " << value;
            return;
        }
        saved_.emplace_back(state, known_);
        if (saved_.size() > 4) saved_.erase(saved_.begin());
    }

    void playBuffers() {
        std::mt19937 random(audioSeed_);
        std::vector<float> left(4096), right(4096);
        while (!done_.load()) {
            const auto frames = std::uniform_int_distribution<int32>(1, 4096)(random);
            {
                // A value queue's points come in time order: all of a buffer's at its first or at its last frame.
                const std::lock_guard lock(mutex_);
                const bool atLast = !pending_.empty() && pending_.front().atLast;
                for (; !pending_.empty() && pending_.front().due <= buffers_; pending_.pop_front())
                    rig_.changes.add(pending_.front().id, atLast ? frames - 1 : 0, pending_.front().value);
                ++buffers_;
            }
            rig_.process(std::span(left).first(frames), std::span(right).first(frames));
            std::this_thread::sleep_for(std::chrono::microseconds(frames * 2));
        }
    }

    std::mt19937 random_;
    std::uint32_t audioSeed_;
    int lag_;
    Vst3Rig rig_, reader_;
    std::map<Vst::ParamID, double> known_;
    std::vector<std::pair<std::string, std::map<Vst::ParamID, double>>> saved_;
    std::mutex mutex_;
    std::deque<Pending> pending_;
    int buffers_ = 0;  // begun, with the mutex
    std::atomic<bool> done_{false};
    std::thread audio_;
};

TEST(ThreadsVst3LateHost, EverySaveHoldsTheEditsAndALoadWinsWhenTheHostPassesThemOnLate) {
    for (int lag = 1; lag <= kLongestLag && !HasFailure(); ++lag) {
        for (std::uint32_t seed = 1; seed <= 2 && !HasFailure(); ++seed) {
            SCOPED_TRACE("lag " + std::to_string(lag) + ", seed " + std::to_string(seed));
            LateHost(seed, lag).run(100);
        }
    }
}

}  // namespace
}  // namespace virela::test
