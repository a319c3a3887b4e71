#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Rig.h"
#include "tests/vst3host/Vst3Rig.h"

// Long drags that a host passes on a buffer late, across loads and saves: the instrument follows every move, and the
// host's automation right after a load is heard at once.
namespace virela::test {
namespace {

constexpr double kSame = 1e-9;

void play(Vst3Rig& rig, int32 frames = 64) {
    std::vector<float> left(frames), right(frames);
    rig.process(left, right);
}

double saved(Vst3Rig& reader, const std::string& state) {
    EXPECT_TRUE(reader.loadState(state));
    return reader.controller->getParamNormalized(kParamCutoffA);
}

// A drag of `moves` moves, one a buffer, that the host passes on one buffer late, every one of them, and then the last
// one as well: the host has caught up. The drag ends on `last`, which it may have passed through before.
// With `toldTwice`, the host tells the controller the last move again as the drag ends, and passes it on once.
void dragOneBufferLate(Vst3Rig& rig, int moves, double last, bool toldTwice = false) {
    double previous = std::nan("");
    for (int move = 0; move < moves; ++move) {
        const double value = move + 1 == moves ? last : 0.3 + 0.005 * move;
        rig.controller->setParamNormalized(kParamCutoffA, value);
        if (toldTwice && move + 1 == moves) rig.controller->setParamNormalized(kParamCutoffA, value);
        if (!std::isnan(previous)) rig.changes.add(kParamCutoffA, 0, previous);
        play(rig);
        previous = value;
    }
    rig.changes.add(kParamCutoffA, 0, previous);
    for (int buffer = 0; buffer < 20; ++buffer) play(rig);
    rig.host.loop->turn();
}

// After the drag and a load, the host's automation for the processor alone moves the cutoff, a few buffers after the
// load. The host has passed on every copy it held, so nothing it brings now is stale.
TEST(Vst3LongDrags, AutomationRightAfterALoadThatFollowsADragTheHostCaughtUpWith) {
    constexpr double kLoaded = 0.125, kAutomation = 0.9;
    struct Case {
        int moves;
        bool endsOnAValueItPassed, lastToldTwice;
    };
    for (const Case c : {Case{10, false, false}, Case{10, true, false}, Case{10, false, true}, Case{100, false, false},
                         Case{100, true, false}, Case{100, false, true}}) {
        SCOPED_TRACE(std::to_string(c.moves) + " moves" + (c.endsOnAValueItPassed ? ", ends where it was before" : "") +
                     (c.lastToldTwice ? ", the last told twice" : ""));
        Vst3Rig rig, reader, preset;
        preset.controller->setParamNormalized(kParamCutoffA, kLoaded);
        const std::string loaded = preset.saveState();
        rig.activate(48000, 64);
        play(rig);
        const double last = c.endsOnAValueItPassed ? 0.3 + 0.005 * (c.moves - 5) : 0.05;
        dragOneBufferLate(rig, c.moves, last, c.lastToldTwice);
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), last, kSame);
        EXPECT_NEAR(saved(reader, rig.saveState()), last, kSame);
        ASSERT_TRUE(rig.loadState(loaded));
        rig.host.loop->turn();
        for (int buffer = 0; buffer < 4; ++buffer) play(rig);
        rig.changes.add(kParamCutoffA, 0, kAutomation);
        play(rig);
        rig.host.loop->turn();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), kAutomation, kSame)
            << "the automation after the load was dropped";
        EXPECT_NEAR(saved(reader, rig.saveState()), kAutomation, kSame);
    }
}

// How long the host's automation goes unheard after such a load: every buffer brings a new automation value, for the
// processor alone, from the first buffer after the load on.
TEST(Vst3LongDrags, HowLongAutomationGoesUnheardAfterTheLoad) {
    constexpr double kLoaded = 0.125;
    for (const bool toldTwice : {false, true}) {
        SCOPED_TRACE(toldTwice ? "the last move told twice" : "ends where it was before");
        Vst3Rig rig, preset;
        preset.controller->setParamNormalized(kParamCutoffA, kLoaded);
        const std::string loaded = preset.saveState();
        rig.activate(48000, 64);
        play(rig);
        dragOneBufferLate(rig, 100, toldTwice ? 0.05 : 0.3 + 0.005 * 95, toldTwice);
        ASSERT_TRUE(rig.loadState(loaded));
        const auto start = std::chrono::steady_clock::now();
        int buffers = 0;
        double automation = 0.9;
        for (; buffers < 100000; ++buffers) {
            automation = buffers % 2 == 0 ? 0.9 : 0.95;
            rig.changes.add(kParamCutoffA, 0, automation);
            play(rig);
            rig.host.loop->turn();
            if (std::abs(rig.controller->getParamNormalized(kParamCutoffA) - automation) < kSame) break;
            std::this_thread::sleep_for(std::chrono::microseconds(1333));  // 64 frames at 48 kHz
        }
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LE(buffers, 1) << "automation unheard for " << buffers << " buffers, " << ms << " ms";
    }
}

// A drag of 100 moves, one a buffer, that the host passes on a buffer late, with a note held, on the output gain, and a
// save after move `saveAfter` (none for -1), on the thread that plays. With `freezeAfter`, the drag stops moving after
// that move. Gives what each buffer played.
std::vector<std::vector<float>> playADrag(int saveAfter, int freezeAfter, bool elsewhere = false) {
    Vst3Rig rig, reader;
    rig.activate(48000, 256);
    rig.events.events.push_back({.type = Vst::Event::kNoteOnEvent, .noteOn = {0, 48, 0.0f, 0.8f, 0, -1}});
    std::vector<std::vector<float>> heard;
    double previous = std::nan("");
    for (int move = 0; move < 100; ++move) {
        const double value = 0.1 + 0.008 * (freezeAfter >= 0 && move > freezeAfter ? freezeAfter : move);
        rig.controller->setParamNormalized(kParamGain, value);
        if (!std::isnan(previous)) rig.changes.add(kParamGain, 0, previous);
        if (move == saveAfter) {
            std::string state;
            if (elsewhere) {
                std::atomic<bool> done{false};
                std::thread saver([&] {
                    state = rig.saveState();
                    done.store(true);
                });
                for (int wait = 0; wait < 2000 && !done.load(); ++wait) {
                    std::vector<float> l(256), r(256);
                    rig.process(l, r);  // the save's own buffer
                    heard.push_back(l);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                saver.join();
            } else {
                state = rig.saveState();
            }
            EXPECT_TRUE(reader.loadState(state));
            EXPECT_NEAR(reader.controller->getParamNormalized(kParamGain), value, kSame);
        }
        std::vector<float> left(256), right(256);
        rig.process(left, right);
        heard.push_back(left);
        previous = value;
    }
    return heard;
}

double distance(const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// The level of buffers [from, to): long enough that where the note's cycle falls does not matter.
double level(const std::vector<std::vector<float>>& heard, int from, int to) {
    double sum = 0;
    int samples = 0;
    for (int buffer = from; buffer < to; ++buffer)
        for (const float sample : heard[buffer]) sum += sample * sample, ++samples;
    return std::sqrt(sum / samples);
}

// After a save in the middle of a long drag the host lags behind, the instrument goes on following the drag: the
// last moves play as loud as without the save, not as a drag that stopped at it. A save on another thread lets the
// buffers that come while it waits play as well, so its moves come that many buffers later.
TEST(ThreadsVst3LongDrags, ADragGoesOnBeingHeardAfterASaveInItsMiddle) {
    const auto plain = playADrag(-1, -1), frozen = playADrag(-1, 80);
    const double followed = level(plain, 84, 100), stopped = level(frozen, 84, 100);
    ASSERT_GT(followed - stopped, 0.01) << "the drag's last moves are not louder";
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "saved on another thread" : "saved on the thread that plays");
        const auto saved = playADrag(80, -1, elsewhere);
        const int extra = static_cast<int>(saved.size()) - 100;
        const double heard = level(saved, 84 + extra, 100 + extra);
        EXPECT_LT(std::abs(heard - followed), std::abs(heard - stopped))
            << "level " << heard << ": the drag followed " << followed << ", stopped at the save " << stopped;
    }
}

// A drag of 80 moves on the output gain, with a note held, that the host passes on a buffer late, all of it, with the
// last move told twice when `toldTwice`. Then a load, and a drag of 20 moves after it, passed on as late, or none when
// `noSecondDrag`. Gives what each buffer after the load played.
std::vector<std::vector<float>> dragOverALoad(bool toldTwice, bool noSecondDrag) {
    Vst3Rig rig, preset;
    preset.controller->setParamNormalized(kParamGain, 0.1);
    const std::string loaded = preset.saveState();
    rig.activate(48000, 256);
    rig.events.events.push_back({.type = Vst::Event::kNoteOnEvent, .noteOn = {0, 48, 0.0f, 0.8f, 0, -1}});
    std::vector<float> left(256), right(256);
    double previous = std::nan("");
    for (int move = 0; move < 80; ++move) {
        const double value = 0.2 + 0.005 * move;
        rig.controller->setParamNormalized(kParamGain, value);
        if (toldTwice && move == 79) rig.controller->setParamNormalized(kParamGain, value);
        if (!std::isnan(previous)) rig.changes.add(kParamGain, 0, previous);
        rig.process(left, right);
        previous = value;
    }
    rig.changes.add(kParamGain, 0, previous);
    for (int buffer = 0; buffer < 20; ++buffer) rig.process(left, right);
    rig.host.loop->turn();
    EXPECT_TRUE(rig.loadState(loaded));
    std::vector<std::vector<float>> heard;
    previous = std::nan("");
    for (int move = 0; move < 20; ++move) {
        const double value = 0.5 + 0.02 * move;
        if (!noSecondDrag) {
            rig.controller->setParamNormalized(kParamGain, value);
            if (!std::isnan(previous)) rig.changes.add(kParamGain, 0, previous);
        }
        rig.process(left, right);
        heard.push_back(left);
        previous = value;
    }
    return heard;
}

// The user loads a sound and at once drags a control; the host passes the drag on a buffer late. The drag is heard
// whether the host told the last move of an earlier drag once or twice.
TEST(Vst3LongDrags, ADragRightAfterALoadIsHeard) {
    const auto once = dragOverALoad(false, false), twice = dragOverALoad(true, false), none = dragOverALoad(true, true);
    int likeNone = 0;
    for (std::size_t buffer = 4; buffer < once.size(); ++buffer) {
        const double toOnce = distance(twice[buffer], once[buffer]), toNone = distance(twice[buffer], none[buffer]);
        if (toNone < toOnce) ++likeNone;
    }
    EXPECT_EQ(likeNone, 0) << "buffers after the load that played as if there were no drag";
}

}  // namespace
}  // namespace virela::test
