/*
 * Converts section modulation and lane routes into rows of the matrix, in the live values and the
 * valid sides together. `allocateMotionCables` first resolves the retired way switches, then
 * gathers cables in a list, and writes only once the section cables are known to fit. The live
 * values alone decide which rows are free, and a cable takes the same row in every set. The
 * section settings are zeroed last, because the cables are derived from them.
 */
#include "plugin/state/CableAllocator.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/Saturate.h"
#include "model/Modulation.h"

namespace virela {
namespace {

// Section ends and lane steps at or below this count as silent.
constexpr double kAudibleDepth = 0.001;

// In the order of `legacyModTable`.
constexpr std::array<ModTarget, legacyModTable.size()> kSectionTargets{
    ModTarget::Ratio, ModTarget::Fold, ModTarget::FoldBias,      ModTarget::Feedback, ModTarget::Shape,
    ModTarget::Noise, ModTarget::Fm,   ModTarget::FoldCharacter, ModTarget::CutoffA,  ModTarget::CutoffB};

// By `LaneTarget`; the morph needs no cable.
constexpr std::array kLane1Targets{ModTarget::Fm, ModTarget::Fold, ModTarget::CutoffA, ModTarget::CutoffB};

// The way switch alters the depth of rows with these sources; with another source it is merely
// switched off.
constexpr std::array kBipolarSources{ModSource::Lfo1,    ModSource::Lfo2, ModSource::Slide, ModSource::Motion1,
                                     ModSource::Motion2, ModSource::Key,  ModSource::Random};

// A row adds its source times `amount`, plus `offset`. The conversions below keep that sum the
// same, up to the clamp.
struct Depth {
    double amount = 0.0;
    double offset = 0.0;
};

// One row to write, with its depth for the live values and for each side.
struct Cable {
    ModSource source;
    ModTarget target;
    ModSide side;
    Depth live;
    // By `kSideA` and `kSideB`. The entry of a side that is not valid is ignored when the cable is
    // written.
    std::array<Depth, kSideCount> onSide;
};

using Cables = std::vector<Cable>;

// A section's modulation in one set of values.
struct Section {
    bool active = false;
    ModSource source = ModSource::None;
    Depth depth;
};

// Rounds to the nearest index: 2.4 gives 2 and 2.5 gives 3. The range is tested before the
// conversion, so a value outside it, or a NaN, gives None.
template <typename Choice>
Choice choiceOrNone(double value, int count) {
    return value + 0.5 >= 0.0 && value + 0.5 < count ? static_cast<Choice>(saturateCast<int>(value + 0.5))
                                                     : Choice::None;
}

ModSource sourceOf(const ParamValues& values, int row) {
    return choiceOrNone<ModSource>(values[modSlotParams(row).source], kModSourceCount);
}

ModTarget targetOf(const ParamValues& values, int row) {
    return choiceOrNone<ModTarget>(values[modSlotParams(row).target], kModTargetCount);
}

template <typename Range, typename T>
bool contains(const Range& range, T value) {
    return std::ranges::find(range, value) != std::ranges::end(range);
}

template <typename ValueOf>
Section readSection(const LegacyModGroup& group, ValueOf valueOf) {
    const double start = valueOf(group.start);
    const double end = valueOf(group.end);
    Section section;
    section.active = start > kAudibleDepth || end > kAudibleDepth;
    section.source = static_cast<ModSource>(indexOf(ModSource::Lfo1) + nearestChoice(valueOf(group.source), 3));
    // An inactive section drops its shift with its depth, but its source still counts when the
    // sides are compared.
    if (section.active) section.depth = {end - start, start - valueOf(group.shift)};
    return section;
}

// The sections read an LFO as 0..1 and the matrix reads it as -1..1.
Depth matrixDepth(Depth depth, ModSource source) {
    // An LFO at s was (s + 1) / 2 to the section. Amount 0.6 and offset 0.1 become 0.3 and 0.4,
    // which still give 0.1 at the bottom and 0.7 at the top.
    if (source == ModSource::Lfo1 || source == ModSource::Lfo2)
        depth = {depth.amount / 2, depth.offset + depth.amount / 2};
    // Clamped only after the conversion: amount 1.0 and offset 0.8 become 0.5 and 1.3, and the
    // offset is cut to 1.
    return {std::clamp(depth.amount, -1.0, 1.0), std::clamp(depth.offset, -1.0, 1.0)};
}

// Adds no cable, one for both sides, or one for each side. Where a side lacks a value, the live
// one stands in for it.
void addSectionCables(const LegacyModGroup& group, ModTarget target, const ParamValues& values, const SidePair& sides,
                      Cables& cables) {
    const Section live = readSection(group, [&](int index) { return values[index]; });
    const auto readSide = [&](const PatchSlot& side) {
        if (!side.valid) return Section{};
        return readSection(group, [&](int index) { return side.present[index] ? side.value[index] : values[index]; });
    };
    const Section a = readSide(sides[kSideA]);
    const Section b = readSide(sides[kSideB]);
    // One active set is enough for a cable; an inactive side then gets the row at zero depth.
    if (!live.active && !a.active && !b.active) return;

    const auto add = [&](ModSource source, ModSide side) {
        // When the live section is silent, the live row takes the depth of side B for an OnlyB
        // cable and of side A for any other.
        const Section& sounding = live.active ? live : side == ModSide::OnlyB ? b : a;
        cables.push_back({source,
                          target,
                          side,
                          matrixDepth(sounding.depth, source),
                          {matrixDepth(a.depth, source), matrixDepth(b.depth, source)}});
    };
    // Without two valid sides one row serves, with the source of the first active section among
    // live, A and B.
    if (!sides[kSideA].valid || !sides[kSideB].valid) {
        add(live.active ? live.source : a.active ? a.source : b.source, ModSide::Both);
    } else if (a.source == b.source) {
        add(a.source, ModSide::Both);
    } else {
        // Sides with different sources need two rows, even if one of the two sections is inactive.
        add(a.source, ModSide::OnlyA);
        add(b.source, ModSide::OnlyB);
    }
}

// A match in the live values or in one valid side means that the route is wired already, and the
// caller then adds no second one.
bool hasCable(const ParamValues& values, const SidePair& sides, ModSource source, std::span<const ModTarget> targets) {
    const auto has = [&](const ParamValues& set) {
        for (int row = 0; row < kModSlotCount; ++row)
            if (sourceOf(set, row) == source && contains(targets, targetOf(set, row))) return true;
        return false;
    };
    return has(values) ||
           std::ranges::any_of(sides, [&](const PatchSlot& side) { return side.valid && has(side.value); });
}

// Steps past the count are ignored. `first` does not check its argument, so the stored count is
// clamped before the call.
bool anyStepSounds(std::span<const float> steps, int count) {
    return std::ranges::any_of(steps.first(static_cast<std::size_t>(std::clamp(count, 0, kMaxLaneSteps))),
                               [](float step) { return step > static_cast<float>(kAudibleDepth); });
}

bool carriesLane(const PatchSlot& side, int lane) { return side.valid && side.lanes[lane].present; }

// An enabled lane is in use even if its steps are silent, and a disabled one is if it has an
// audible step, live or on a side.
bool isLaneInUse(const MotionLanes& lanes, const SidePair& sides, int lane) {
    const auto& [pattern, timing] = lanes.lanes[lane];
    return timing.enabled || anyStepSounds(pattern.steps, pattern.count) ||
           std::ranges::any_of(sides, [&](const PatchSlot& side) {
               return carriesLane(side, lane) && anyStepSounds(side.lanes[lane].steps, side.lanes[lane].stepCount);
           });
}

Cable laneCable(ModSource source, ModTarget target, ModSide side) {
    constexpr Depth kFull{1.0, 0.0};
    return {source, target, side, kFull, {kFull, kFull}};
}

Cables targetLaneCables(const ParamValues& values, const SidePair& sides, const MotionLanes& lanes) {
    if (hasCable(values, sides, ModSource::Motion2, kLane1Targets) || !isLaneInUse(lanes, sides, kTargetLane))
        return {};
    Cables cables;
    const auto add = [&](LaneTarget target, ModSide side) {
        // Testing for the morph first also keeps the index within `kLane1Targets`, which has no
        // entry for it.
        if (target != LaneTarget::Morph)
            cables.push_back(laneCable(ModSource::Motion2, kLane1Targets[static_cast<int>(target)], side));
    };
    const auto& [a, b] = sides;
    // Unless both sides carry the lane, there are no two targets to compare, and the live one
    // serves both.
    if (!carriesLane(a, kTargetLane) || !carriesLane(b, kTargetLane)) {
        add(lanes.lane1Target, ModSide::Both);
    } else if (a.lane1Target == b.lane1Target) {
        add(a.lane1Target, ModSide::Both);
    } else {
        add(a.lane1Target, ModSide::OnlyA);
        add(b.lane1Target, ModSide::OnlyB);
    }
    return cables;
}

// This lane has one fixed target, so its sides cannot differ in route and one row is enough.
Cables ratioLaneCables(const ParamValues& values, const SidePair& sides, const MotionLanes& lanes) {
    constexpr std::array kTarget{ModTarget::RatioSteps};
    if (hasCable(values, sides, ModSource::Motion1, kTarget) || !isLaneInUse(lanes, sides, kRatioLane)) return {};
    return {laneCable(ModSource::Motion1, ModTarget::RatioSteps, ModSide::Both)};
}

// A row with only a source or only a target counts as taken and keeps its settings. The result
// ascends, so the lowest free rows are filled first.
std::vector<int> freeRows(const ParamValues& values) {
    std::vector<int> rows;
    for (int row = 0; row < kModSlotCount; ++row)
        if (sourceOf(values, row) == ModSource::None && targetOf(values, row) == ModTarget::None) rows.push_back(row);
    return rows;
}

// Does not touch the way switch: `migrateLegacyModWays` has to run first, or amount and offset
// would be read in the old way.
void writeRow(ParamValues& values, const ModSlotParams& row, const Cable& cable, Depth depth) {
    values[row.source] = indexOf(cable.source);
    values[row.target] = indexOf(cable.target);
    values[row.side] = static_cast<int>(cable.side);
    values[row.amount] = depth.amount;
    values[row.offset] = depth.offset;
}

void writeCable(ParamValues& values, SidePair& sides, const ModSlotParams& row, const Cable& cable) {
    writeRow(values, row, cable, cable.live);
    for (const int side : {kSideA, kSideB}) {
        if (!sides[side].valid) continue;
        writeRow(sides[side].value, row, cable, cable.onSide[side]);
        // Without these marks the side would not count as carrying the row that was just written.
        for (const int index : {row.source, row.target, row.side, row.amount, row.offset})
            sides[side].present[index] = true;
    }
}

// With start and end at zero a section is inactive, so converting the same sound again finds
// nothing. The source choice stays.
void clearSections(ParamValues& values) {
    for (const LegacyModGroup& group : legacyModTable)
        values[group.start] = values[group.end] = values[group.shift] = 0.0;
}

template <typename Change>
void changeAll(ParamValues& values, SidePair& sides, Change change) {
    change(values);
    for (PatchSlot& side : sides)
        if (side.valid) change(side.value);
}

}  // namespace

void migrateLegacyModWays(ParamValues& values) {
    for (int row = 0; row < kModSlotCount; ++row) {
        const ModSlotParams params = modSlotParams(row);
        if (values[params.way] <= 0.5) continue;
        // Switched off for any source, so that a second call cannot halve the depth again.
        values[params.way] = 0.0;
        if (!contains(kBipolarSources, sourceOf(values, row))) continue;
        // The order matters, since the offset takes the amount already halved: 0.6 and 0.1 become
        // 0.3 and 0.4.
        values[params.amount] /= 2;
        values[params.offset] = std::clamp(values[params.offset] + values[params.amount], -1.0, 1.0);
    }
}

CableCount allocateMotionCables(ParamValues& values, SidePair& sides, const MotionLanes* lanes) {
    changeAll(values, sides, migrateLegacyModWays);

    Cables cables;
    for (std::size_t section = 0; section < legacyModTable.size(); ++section)
        addSectionCables(legacyModTable[section], kSectionTargets[section], values, sides, cables);
    const std::vector<int> rows = freeRows(values);
    // Counts the section cables only, so a lane that finds no row does not show in the result.
    const CableCount count{static_cast<int>(cables.size()), static_cast<int>(rows.size())};
    if (!count.fits()) return count;

    bool anyWanted = !cables.empty();
    if (lanes) {
        // A lane whose sides differ is placed with both of its cables or not at all.
        for (const Cables& run : {targetLaneCables(values, sides, *lanes), ratioLaneCables(values, sides, *lanes)}) {
            anyWanted |= !run.empty();
            if (cables.size() + run.size() <= rows.size()) cables.insert(cables.end(), run.begin(), run.end());
        }
    }
    // `rows[i]` exists for every cable, because both the sections and each lane run were checked
    // against the number of rows.
    for (std::size_t i = 0; i < cables.size(); ++i) writeCable(values, sides, modSlotParams(rows[i]), cables[i]);
    // Left in place, a section's settings would be converted again at the next call. If only a
    // lane was wanted, the sections are inactive anyway.
    if (anyWanted) changeAll(values, sides, clearSections);
    return count;
}

}  // namespace virela
