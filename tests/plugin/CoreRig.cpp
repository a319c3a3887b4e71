/*
 * Drives one plug-in core in process and plays both of its partners, the host and the page. Host
 * input goes in through process() or flush(), and what the plug-in sends back replaces the
 * contents of `output` on each such call, so a test must read it before the next one. Page edits
 * pass through the undo history before they reach the engine. Time stands still until wait() moves
 * it, and main-thread work for the undo history runs there too. The edit functions at the end put
 * random but valid changes into the parts of the state that a save holds.
 */
#include "tests/plugin/CoreRig.h"

#include <gtest/gtest.h>

#include "engine/tuning/ScalaParser.h"
#include "resources/Resources.h"

namespace virela::test {
namespace {

// Wraps the caller's generator and keeps no state of its own, so each draw moves the shared
// sequence on. Adding or removing a draw in one edit therefore changes the edits that follow for
// the same seed.
class Dice {
public:
    explicit Dice(std::mt19937& random) : random_(random) {}

    // Gives 0 to count - 1, for example 17 % 12 = 5. A count of zero would divide by zero.
    int below(int count) { return static_cast<int>(random_() % static_cast<unsigned>(count)); }
    bool flag() { return below(2) == 1; }
    // Divides by the generator's largest value, so both 0.0 and 1.0 can come out.
    double fraction() { return static_cast<double>(random_()) / static_cast<double>(std::mt19937::max()); }
    float level() { return static_cast<float>(fraction()); }

    // The retired parameters are left out: nothing sets them, and a load converts them.
    int param() {
        // Draws again, by recursion, until the index is neither a legacy one nor in the range from
        // kParamMod1Way to kParamMod16Way.
        const int index = below(kParamCount);
        return isLegacyModParam(index) || (index >= kParamMod1Way && index <= kParamMod16Way) ? param() : index;
    }

private:
    // Refers to the caller's generator, which has to outlive the dice.
    std::mt19937& random_;
};

void editLane(SynthEngine& engine, Dice& dice) {
    const int lane = dice.below(kMorphLaneCount);
    std::array<float, kMaxLaneSteps> steps{};
    std::array<bool, kMaxLaneSteps> ties{};
    for (float& step : steps) step = dice.level();
    for (bool& tie : ties) tie = dice.flag();
    // Adding 1 keeps the count in 1 to kMaxLaneSteps, so the pattern is not empty. Steps and ties
    // use the same count and stay equally long.
    const auto count = static_cast<std::size_t>(1 + dice.below(kMaxLaneSteps));
    engine.editLaneSteps(lane, std::span(steps).first(count));
    engine.editLaneTies(lane, std::span(ties).first(count));
    // The target is set on kTargetLane whichever lane was drawn above.
    engine.setLaneTarget(kTargetLane, dice.below(kLaneTargetCount));

    LaneSettings& lanes = engine.lanes();
    lanes.setEnabled(lane, true);
    lanes.setSeqRunMode(lane, dice.below(kLaneRunModeCount));
    lanes.setSeqSyncDiv(lane, dice.below(kSyncDivisionCount));
    lanes.storeSeqFreeRate(lane, 5.0f + 20.0f * dice.level());
    lanes.setSeqDelay(lane, dice.level(), dice.below(5));
    lanes.setTriggerKey(lane, dice.flag() ? 60 : kNoTriggerKey);
    lanes.ratioModes().absolute.store(dice.flag());
    // Each constant is the field of lane 0, and the other lanes follow it, so adding the lane
    // number gives the matching field.
    for (const int field : {kFieldLaneRunMode, kFieldLaneSyncDiv, kFieldLaneRate, kFieldLaneDelay})
        engine.snapshots().markMorphDirty(field + lane);
}

void editSwitches(SynthEngine& engine, Dice& dice) {
    engine.setRatioLocked(dice.flag());
    engine.setGlideSmooth(dice.flag());
    engine.setEnvFeel(dice.flag());
    engine.setLfoEnabled(dice.below(kLfoCount), dice.flag());
    // Drawn once and kept, so that the lock and the dirty mark below concern the same filter.
    const int filter = dice.below(kFilterCount);
    engine.setFilterLock(filter, dice.flag());
    engine.snapshots().markMorphDirty(kFieldFilterLock + filter);
    // The second pick starts at 1 or more and the first is at 0, so the two cannot coincide.
    engine.tuning().setRatioLockDegrees(std::array{DegreePick{0, 0}, DegreePick{1 + dice.below(3), dice.below(3) - 1}});
}

void editPad(CoreRig& rig, Dice& dice) {
    // This is a copy, so the new fold value goes to the pads and leaves the side itself as it was.
    PatchSlot slot = rig.side(dice.below(kSideCount));
    slot.value[kParamFold] = paramToPlain(kParamFold, dice.fraction());
    Kit& kit = rig.engine().kit();
    kit.setKitBaseKey(60);
    // Pad 0 is always filled. The second draw can also be 0, and then that pad is loaded twice and
    // the later load counts.
    for (const int pad : {0, dice.below(kKitPadCount)})
        kit.loadKitPadFull(pad, slot, 48 + dice.below(24), 0.5f + dice.level(), dice.level() - 0.5f);
    kit.setAfxMode(dice.below(4) == 0);
}

void editShape(SynthEngine& engine, Dice& dice) {
    LfoShape shape{.drawn = true, .pointCount = 3, .name = FixedText<12>("PEAK")};
    // The end points stay at 0 and 1 and the middle one is drawn between them, so the points are
    // in order for every draw.
    shape.points = {{{0.0f, dice.level(), dice.level()}, {dice.level(), dice.level(), 0.0f}, {1.0f, 0.0f, 0.0f}}};
    EXPECT_TRUE(engine.lfoShapes().setLfoShape(dice.below(kLfoCount), dice.below(kSideCount), shape));
}

void editTuning(PluginCore& core, Dice& dice) {
    // In a Scala file a number with a point is in cents and one with a slash is a ratio. The first
    // note lies between 100.37 and 299.37 cents, below 4/3 at about 498, so the scale rises
    // whatever is drawn. The quotes and the two-byte letter in the name below have to survive the
    // state's JSON.
    const std::string text = "odd\n4\n" + std::to_string(100 + dice.below(200)) + ".37\n4/3\n11/7\n1203.1\n";
    core.engine.tuning().installScale(parseScalaScale(text, "Bl\xC3\xA5 \"7\"").value());
    core.state.setTuningOrigin(TuningOrigin::fromFile("odd"));
}

void editPatterns(SynthEngine& engine, Dice& dice) {
    engine.patterns().lineRoll(static_cast<std::uint32_t>(dice.below(1000)));
    // The first note ends at beat 0.5 and the second starts between 1 and 2, so they do not
    // overlap and both fit into the 8 beats.
    EXPECT_TRUE(engine.patterns().setGroove({.noteCount = 2,
                                             .lengthBeats = 8.0f,
                                             .name = FixedText<12>("PUSH"),
                                             .noteStart = {0.0f, 1.0f + dice.level()},
                                             .noteLength = {0.5f, 0.25f},
                                             .noteVelocity = {100, 60}}));
}

}  // namespace

// The clock function and the page pointer both hold this rig's address, so a rig must not move
// once it is built. The members are declared in the order that they need: clock, proxy, core, then
// the audio callback that refers to the core.
CoreRig::CoreRig() : core_(std::make_unique<PluginCore>(proxy_, [this] { return now_; })) {
    proxy_.init();
    core_->page = this;
    // Lets the plug-in report what construction left for the host before a test makes its first
    // change.
    flush();
}

PatchSlot CoreRig::side(int index) {
    // Without this, parameter changes that are still waiting would be missing from the snapshot
    // read below.
    engine().snapshots().applyPendingParams();
    return engine().snapshots().getSnapshot(index).value_or(PatchSlot{});
}

void CoreRig::activate() {
    // The engine has to know the sample rate before processing starts. Tests that only flush can
    // do without activation.
    engine().prepare(kSampleRate);
    audio_.setProcessing(true);
}

std::vector<float> CoreRig::process(std::uint32_t frames, std::initializer_list<hosting::Event> events) {
    hosting::EventList input;
    for (const hosting::Event& event : events) input.push(event);
    std::vector<float> left(frames), right(frames);
    float* channels[] = {left.data(), right.data()};
    clap_audio_buffer_t buffer{.data32 = channels, .channel_count = 2};
    output.clear();
    // Members that are not named are zeroed, so the block has neither a transport nor audio
    // inputs.
    audio_.process({.frames_count = frames,
                    .audio_outputs = &buffer,
                    .audio_outputs_count = 1,
                    .in_events = input.asInput(),
                    .out_events = output.asOutput()});
    return left;
}

void CoreRig::flush(std::initializer_list<hosting::Event> events) {
    hosting::EventList input;
    for (const hosting::Event& event : events) input.push(event);
    output.clear();
    audio_.paramsFlush(input.asInput(), output.asOutput());
}

void CoreRig::turnKnob(int index, double plain) {
    // The history is told first, while the engine still has the old value. Publishing comes last
    // because it is given only the index, so the engine must hold the new value by then.
    undo().beginUndoableChange();
    undo().markPageEdited();
    engine().setParam(index, plain);
    engine().snapshots().markMorphDirty(index);
    undo().noteUndoableChange(UndoHistory::Change::ParameterOnly);
    core_->hostParams.publishPageEdit(index, undo().holdActive());
}

void CoreRig::loadPatch(const std::string& text) {
    PatchDocument patch;
    std::string error;
    // A failed assertion returns from this function alone. Neither the history nor the engine has
    // been touched at that point, and the calling test goes on.
    ASSERT_TRUE(parsePatchDocument(text, patch, error)) << error;
    undo().beginUndoableChange();
    undo().noteUndoableChange(UndoHistory::Change::Other);
    undo().markPatchEntry();
    core_->applyPatch(patch);
}

void CoreRig::wait(int milliseconds) {
    // The clock moves first, so the history sees the new time. Its main-thread work runs only if a
    // callback was asked for, and take() uses that request up.
    now_ += std::chrono::milliseconds(milliseconds);
    if (host.callbackWanted.take()) undo().onMainThread();
}

hosting::Event automation(int index, double plain) {
    // Tests give plain values, but host events carry normalized ones.
    return hosting::paramEvent(static_cast<clap_id>(index), paramToNormalized(index, plain));
}

std::string patchWith(std::initializer_list<std::pair<const char*, std::string>> members) {
    const JsonPtr patch = parseJson(resources::defaultPatch());
    for (const auto& [key, text] : members) {
        if (text.empty())
            cJSON_DeleteItemFromObject(patch.get(), key);
        else
            setJsonMember(patch.get(), key, cJSON_CreateRaw(text.c_str()));
    }
    return printJson(patch.get());
}

void editAtRandom(CoreRig& rig, std::mt19937& random) {
    Dice dice(random);
    SynthEngine& engine = rig.engine();
    // Cases 0 to 7 come up once in twelve draws each, and the remaining four numbers give a held
    // turn of a random parameter.
    switch (dice.below(12)) {
        case 0: return rig.command([&] { editLane(engine, dice); });
        case 1: return rig.command([&] { editSwitches(engine, dice); });
        case 2: return rig.command([&] { editPad(rig, dice); });
        case 3: return rig.command([&] { editShape(engine, dice); });
        case 4: return rig.command([&] { editTuning(rig.core(), dice); });
        case 5: return rig.command([&] { editPatterns(engine, dice); });
        case 6: return rig.turnKnob(kParamCrossfader, dice.fraction());
        case 7: return rig.turnKnob(kParamCutoffA, 500.0 + 9000.0 * dice.fraction());
        default:
            return rig.gesture([&] {
                const int index = dice.param();
                rig.turnKnob(index, paramToPlain(index, dice.fraction()));
            });
    }
}

}  // namespace virela::test
