/*
 * Looks a command name up in a table and applies its value to the engine or to MIDI learn.
 * applySettingCommand walks kRows in order, match checks the name and reads the pad or lane number
 * at its end, and the first row that fits gets number and value in a Command. The setters for
 * filter locks and lane timing write the live value first and then mark the matching morph field
 * as dirty.
 */
#include "plugin/commands/SettingCommands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/NumberText.h"
#include "base/Saturate.h"
#include "base/Text.h"
#include "plugin/PluginCore.h"

namespace virela {
namespace {

struct Command {
    PluginCore& core;
    SynthEngine& engine;
    double value;
    int number;  // the pad or lane that the name ends in

    bool on() const { return value > 0.5; }
    // Cuts off the fraction, so 59.6 gives 59, while nearest() adds a half first and gives 60.
    int whole() const { return saturateCast<int>(value); }
    int nearest() const { return saturateCast<int>(value + 0.5); }
};

// Converting a double beyond the float range is undefined, so 1e300 becomes the largest float
// instead. NaN would pass through, and applySettingCommand keeps it from rows that read the value.
float toFloat(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -kLargest, kLargest));
}

void setFilterLock(const Command& c, int filter) {
    c.engine.setFilterLock(filter, c.on());
    c.engine.snapshots().markMorphDirty(kFieldFilterLock + filter);
}

void advanceLoadEpoch(const Command& c) {
    c.engine.advanceLoadEpoch();
    c.engine.markDiscontinuity();
}

void setAllTriggerKeys(const Command& c) {
    for (int lane = 0; lane < kLaneCount; ++lane) c.engine.lanes().setTriggerKey(lane, c.whole());
}

// The lanes' fields follow one another from the given base, so lane 1 marks field + 1. A lane that
// is not part of the morph marks nothing.
void captureLaneField(const Command& c, PatchField field) {
    if (isMorphLane(c.number)) c.engine.snapshots().markMorphDirty(field + c.number);
}

void setDelay(const Command& c) {
    LaneSettings& lanes = c.engine.lanes();
    // setSeqDelay takes the delay and its multiplier together, so the one that stays is read back
    // and passed on. Both commands therefore mark the same field.
    lanes.setSeqDelay(c.number, toFloat(c.value), lanes.timing(c.number).delayMul);
    captureLaneField(c, kFieldLaneDelay);
}

void setDelayMultiplier(const Command& c) {
    LaneSettings& lanes = c.engine.lanes();
    lanes.setSeqDelay(c.number, lanes.timing(c.number).delay, saturateRound(c.value));
    captureLaneField(c, kFieldLaneDelay);
}

void setRunMode(const Command& c) {
    c.engine.lanes().setSeqRunMode(c.number, c.whole());
    captureLaneField(c, kFieldLaneRunMode);
}

void setFreeRate(const Command& c) {
    if (isMorphLane(c.number))
        c.engine.lanes().storeSeqFreeRate(c.number, toFloat(c.value));
    else
        c.engine.lanes().setSeqFreeRate(c.number, toFloat(c.value));
    captureLaneField(c, kFieldLaneRate);
}

void setSyncDivision(const Command& c) {
    c.engine.lanes().setSeqSyncDiv(c.number, c.whole());
    captureLaneField(c, kFieldLaneSyncDiv);
}

// What follows a row's name in the command's.
enum class Suffix { None, Pad, Lane };

// A row whose readsValue is false ignores the number and so runs even when it is NaN. The
// functions capture nothing, which lets them sit in a constexpr table as plain pointers.
struct Row {
    std::string_view name;
    Suffix suffix;
    void (*apply)(const Command&);
    bool readsValue = true;
};

using enum Suffix;
using C = const Command&;

// clang-format off
constexpr Row kRows[] = {
    {"__ratioLock",      None, [](C c) { c.engine.setRatioLocked(c.on()); }},
    {"__glideMode",      None, [](C c) { c.engine.setGlideSmooth(c.on()); }},
    {"__envFeel",        None, [](C c) { c.engine.setEnvFeel(c.value >= 1.5); }},
    {"__lfo1Enabled",    None, [](C c) { c.engine.setLfoEnabled(0, c.on()); }},
    {"__lfo2Enabled",    None, [](C c) { c.engine.setLfoEnabled(1, c.on()); }},
    {"__filterLockA",    None, [](C c) { setFilterLock(c, 0); }},
    {"__filterLockB",    None, [](C c) { setFilterLock(c, 1); }},
    {"__loadEpoch",      None, advanceLoadEpoch, false},

    {"__afxMode",        None, [](C c) { c.engine.kit().setAfxMode(c.on()); }},
    {"__afxBaseKey",     None, [](C c) { c.engine.kit().setKitBaseKey(c.nearest()); }},
    {"__slotNote_",      Pad,  [](C c) { c.engine.kit().setKitPadNote(c.number, c.nearest()); }},
    {"__slotGain_",      Pad,  [](C c) { c.engine.kit().setKitPadLevel(c.number, toFloat(c.value)); }},
    {"__slotPan_",       Pad,  [](C c) { c.engine.kit().setKitPadPan(c.number, toFloat(2.0 * c.value - 1.0)); }},
    {"__auditionSlot_",  Pad,  [](C c) { c.engine.kit().queuePadTrigger(c.number); }, false},

    {"__seqRatioMode",   None, [](C c) { c.engine.lanes().ratioModes().absolute.store(c.on()); }},
    {"__seqRankEncoded", None, [](C c) { c.engine.lanes().ratioModes().rankEncoded.store(c.on()); }},
    {"__seqAbsDegrees",  None, [](C c) { c.engine.lanes().ratioModes().absDegrees.store(c.on()); }},
    {"__seqTarget_1",    None, [](C c) { c.engine.setLaneTarget(kTargetLane, c.whole()); }},
    {"__seqTriggerKey",  None, setAllTriggerKeys},
    {"__seqTriggerKey_", Lane, [](C c) { c.engine.lanes().setTriggerKey(c.number, c.whole()); }},
    {"__seqEnabled_",    Lane, [](C c) { c.engine.lanes().setEnabled(c.number, c.on()); }},
    {"__seqDelay_",      Lane, setDelay},
    {"__seqDelayMul_",   Lane, setDelayMultiplier},
    {"__seqRunMode_",    Lane, setRunMode},
    {"__seqFreeRate_",   Lane, setFreeRate},
    {"__seqSyncDiv_",    Lane, setSyncDivision},

    {"__ccLearn",        None, [](C c) { c.core.midiLearn.arm(saturateCast<int>(c.value * kParamCount)); }},
    {"__ccLearnCancel",  None, [](C c) { c.core.midiLearn.cancel(); }, false},
};
// clang-format on

// The number that the name gives the row; nothing when the name is not the row's.
std::optional<int> match(const Row& row, std::string_view name) {
    // A matching start is not enough: __seqTriggerKey also begins __seqTriggerKey_3, and the row
    // without a suffix must turn that down for the later lane row to get it.
    if (!name.starts_with(row.name)) return std::nullopt;
    const std::string_view rest = name.substr(row.name.size());
    if (row.suffix == Pad) {
        // all_of holds for an empty text, so a name without digits needs its own test.
        if (rest.empty() || !std::ranges::all_of(rest, isDigit)) return std::nullopt;
        // __slotNote_5 gives 5. Digits that cannot be parsed, or that exceed kKitPadCount, give
        // kKitPadCount itself, so the kit can be handed that number as a pad.
        return static_cast<int>(std::clamp<std::int64_t>(parseInteger(rest).value_or(kKitPadCount), 0, kKitPadCount));
    }
    // One digit is read, so __seqDelay_2 gives 2, and this form of name has no room for lanes
    // above 9.
    if (row.suffix == Lane && !rest.empty() && isLane(rest[0] - '0')) return rest[0] - '0';
    return row.suffix == None && rest.empty() ? std::optional(0) : std::nullopt;
}

}  // namespace

void applySettingCommand(PluginCore& core, std::string_view name, double value) {
    for (const Row& row : kRows) {
        const std::optional<int> number = match(row, name);
        // A row that needs a number is passed over when the value is NaN or infinite, so the
        // command ends without effect.
        if (number && (std::isfinite(value) || !row.readsValue)) return row.apply({core, core.engine, value, *number});
    }
}

}  // namespace virela
