/*
 * Walks one plug-in instance through host calls drawn from a seeded generator, choosing each time
 * among those its present state allows. The constructor builds the table of calls, and `run` draws
 * from it, takes the step and notes its name for failure messages. Saves are kept for later loads,
 * and each is checked against a fresh instance. After a load the controller must go on showing the
 * loaded values through further steps, until an edit or automation ends that expectation.
 */
#include "tests/vst3host/ShuffledHost.h"

#include <algorithm>
#include <cmath>

#include "model/Parameters.h"

namespace virela::test {
namespace {

constexpr double kSampleRates[] = {44100.0, 48000.0, 96000.0};
constexpr int32 kBufferSizes[] = {32, 256, 1024};
constexpr std::size_t kStatesKept = 4;
constexpr double kSameValue = 1e-9;          // a value's round trip through its plain units
constexpr double kHighestHostOscType = 0.5;  // Analog

}  // namespace

// Fills editable_ and stepCounts_ side by side, so one index serves both. Parameters that cannot
// be automated or whose id is not below kParamCount are left out.
ShuffledHost::ShuffledHost(std::uint32_t seed) : random_(seed) {
    for (int32 index = 0; index < rig_.controller->getParameterCount(); ++index) {
        Vst::ParameterInfo info{};
        rig_.controller->getParameterInfo(index, info);
        if (info.id >= kParamCount || !(info.flags & Vst::ParameterInfo::kCanAutomate)) continue;
        editable_.push_back(info.id);
        stepCounts_.push_back(info.stepCount);
    }
    const auto always = [] { return true; };
    // Each entry is a name, a condition and an action. The conditions keep the order of calls:
    // setup while inactive, processing only while active, and deactivation only once processing
    // has stopped. The state flags follow the results, so a refused setActive(false) leaves
    // active_ true. An entry listed twice is drawn twice as often. The lambdas hold `this`, so the
    // table is tied to this object.
    steps_ = {
        {"setupProcessing", [this] { return !active_; }, [this] { setUp(); }},
        {"setActive(true)", [this] { return !active_; },
         [this] { active_ = rig_.component->setActive(true) == kResultOk; }},
        {"setActive(false)", [this] { return active_ && !processing_; },
         [this] { active_ = rig_.component->setActive(false) != kResultOk; }},
        {"setProcessing(true)", [this] { return active_ && !processing_; },
         [this] { processing_ = rig_.processor->setProcessing(true) == kResultOk; }},
        {"setProcessing(false)", [this] { return processing_; },
         [this] { processing_ = rig_.processor->setProcessing(false) != kResultOk; }},
        {"process", [this] { return processing_; }, [this] { process(); }},
        {"process", [this] { return processing_; }, [this] { process(); }},
        {"setParamNormalized", always, [this] { edit(); }},
        {"setParamNormalized", always, [this] { edit(); }},
        {"automation", [this] { return processing_; }, [this] { automate(); }},
        {"getState", always, [this] { save(); }},
        {"setState", [this] { return !saved_.empty(); }, [this] { load(); }},
        {"createView", [this] { return !view_; }, [this] { openEditor(); }},
        {"removed", [this] { return view_ != nullptr; }, [this] { closeEditor(); }},
        {"idle", always, [this] { rig_.host.loop->turn(); }},
    };
}

// The view has to be told it is removed while the rig that made it still exists.
ShuffledHost::~ShuffledHost() { closeEditor(); }

void ShuffledHost::run(int steps) {
    for (int i = 0; i < steps; ++i) {
        // Never empty, as edits, saves and idling are always allowed; the upper bound size() - 1
        // relies on that.
        std::vector<const Step*> allowed;
        for (const Step& step : steps_)
            if (step.allowed()) allowed.push_back(&step);
        const Step& step = *allowed[std::uniform_int_distribution<std::size_t>(0, allowed.size() - 1)(random_)];
        // Noted before the step is taken, so that a failure within it names it last.
        taken_.emplace_back(step.name);
        step.take();
        if (loaded_) expectSame(shownValues(), *loaded_, "since the last load");
        // Stops at the first failure, so that the calls reported end near their cause.
        if (::testing::Test::HasFailure()) return;
    }
}

ShuffledHost::Values ShuffledHost::shownValues() const {
    Values values;
    for (Vst::ParamID id = 0; id < kParamCount; ++id) values.push_back(rig_.controller->getParamNormalized(id));
    return values;
}

// Both lists are indexed by parameter id. Only the first difference is reported, and a NaN counts
// as one, since its comparison is false.
void ShuffledHost::expectSame(const Values& shown, const Values& expected, const char* when) {
    for (Vst::ParamID id = 0; id < kParamCount; ++id) {
        if (std::abs(shown[id] - expected[id]) <= kSameValue) continue;
        std::string calls;
        for (const std::string& call : taken_) calls += call + "; ";
        ADD_FAILURE() << paramSpecs[id].key << " shows " << shown[id] << ", not " << expected[id] << ", " << when
                      << ", after " << calls;
        return;
    }
}

// The values come from the state alone, as the new rig knows nothing of the walk's edits, queued
// values or processing.
ShuffledHost::Values ShuffledHost::freshlyLoaded(const std::string& state) const {
    Vst3Rig fresh;
    EXPECT_TRUE(fresh.loadState(state));
    Values values;
    for (Vst::ParamID id = 0; id < kParamCount; ++id) values.push_back(fresh.controller->getParamNormalized(id));
    return values;
}

void ShuffledHost::setUp() {
    const auto pick = [this](const auto& choices) {
        return choices[std::uniform_int_distribution<std::size_t>(0, std::size(choices) - 1)(random_)];
    };
    // Kept because `process` must not send more frames than were announced here.
    maxFrames_ = pick(kBufferSizes);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxFrames_, pick(kSampleRates)};
    EXPECT_EQ(rig_.processor->setupProcessing(setup), kResultOk);
}

void ShuffledHost::process() {
    // Queued edits land on frame 0. In a buffer from `automate`, a queued value for the same
    // parameter is added after the automated one.
    for (const auto& [id, value] : queued_) rig_.changes.add(id, 0, value);
    queued_.clear();
    // Both ends are included: after a setup for 32 frames, a buffer has 1 to 32.
    const auto frames = std::uniform_int_distribution<std::size_t>(1, maxFrames_)(random_);
    // About one buffer in five carries a note event. Its kind is drawn without regard to what
    // sounds, so a note-off may come for a key that was never pressed.
    if (std::bernoulli_distribution(0.2)(random_)) {
        const auto key = static_cast<int16>(std::uniform_int_distribution(48, 72)(random_));
        const auto kind =
            std::bernoulli_distribution(0.5)(random_) ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
        rig_.events.events.push_back({.type = kind, .noteOn = {0, key, 0.0f, 0.8f, 0, -1}});
    }
    std::vector<float> left(frames), right(frames);
    rig_.process(left, right);
}

void ShuffledHost::edit() {
    const auto which = std::uniform_int_distribution<std::size_t>(0, editable_.size() - 1)(random_);
    const int32 stepCount = stepCounts_[which];
    // A parameter with 4 steps has 5 positions, 0, 0.25, 0.5, 0.75 and 1. Dividing by a double
    // keeps the fractions.
    double value = stepCount > 0 ? std::uniform_int_distribution(0, stepCount)(random_) / double(stepCount)
                                 : std::uniform_real_distribution(0.0, 1.0)(random_);
    // A host cannot choose the Granular oscillator: the instrument takes Analog instead, and the controller shows
    // the host's choice only until then.
    if (editable_[which] == kParamOscType) value = std::min(value, kHighestHostOscType);
    rig_.controller->setParamNormalized(editable_[which], value);
    // Most hosts pass the edit on with the next buffer; some leave that to the plug-in.
    if (std::bernoulli_distribution(0.8)(random_)) queued_[editable_[which]] = value;
    // The controller now shows something other than the last load, so comparing with it would
    // fail.
    loaded_.reset();
}

// Sends the value with the buffer without telling the controller, unlike `edit`, and draws from
// the whole range even for stepped parameters.
void ShuffledHost::automate() {
    const auto which = std::uniform_int_distribution<std::size_t>(0, editable_.size() - 1)(random_);
    rig_.changes.add(editable_[which], 0, std::uniform_real_distribution(0.0, 1.0)(random_));
    process();
    loaded_.reset();
}

void ShuffledHost::save() {
    // Taken before the save, so that the last check can tell whether saving changed what is shown.
    Values shown = shownValues();
    saved_.push_back(rig_.saveState());
    // A fold type that reaches the instrument only with the save moves the fold character then, as it would have
    // done at once while processing was stopped.
    shown[kParamFoldChar] = rig_.controller->getParamNormalized(kParamFoldChar);
    // Just the success of the call is checked; the bytes are not compared.
    Stream controllerState;
    EXPECT_EQ(rig_.controller->getState(&controllerState), kResultOk);
    expectSame(freshlyLoaded(saved_.back()), shown, "in a fresh instance loaded from the save");
    expectSame(shownValues(), shown, "once saved");
    if (saved_.size() > kStatesKept) saved_.erase(saved_.begin());
}

void ShuffledHost::load() {
    const std::string& state = saved_[std::uniform_int_distribution<std::size_t>(0, saved_.size() - 1)(random_)];
    // Returns from `load` on failure, leaving loaded_ as it was.
    ASSERT_TRUE(rig_.loadState(state));
    Stream componentState;
    componentState.bytes = state;
    // The controller gets the same bytes as the component, through a new stream that reads from
    // the start.
    EXPECT_EQ(rig_.controller->setComponentState(&componentState), kResultOk);
    loaded_ = freshlyLoaded(state);
}

void ShuffledHost::openEditor() {
    // createView returns a reference that the caller must release; `owned` takes it over without
    // adding another.
    view_ = owned(rig_.controller->createView(Vst::ViewType::kEditor));
    ViewRect size;
    EXPECT_EQ(view_->getSize(&size), kResultOk);
    ViewRect wider{0, 0, size.getWidth() + 100, size.getHeight()};
    // The view may adjust the rectangle in place, so onSize gets the size it agreed to.
    EXPECT_EQ(view_->checkSizeConstraint(&wider), kResultOk);
    EXPECT_EQ(view_->onSize(&wider), kResultOk);
}

void ShuffledHost::closeEditor() {
    if (!view_) return;
    // Must come before the reference is dropped, while the view is still there to take the call.
    EXPECT_EQ(view_->removed(), kResultOk);
    view_ = nullptr;
}

}  // namespace virela::test
