/*
 * Works out, block by block, the parameter values to render with. takeInSides comes first and
 * brings in new sides and edits; apply then moves the position and refreshes the values. A change
 * of sides sorts the parameters once into those that follow the live value, those that move with
 * the morph and those that stay fixed, so a block at rest has little to do. The values are kept
 * between blocks, and the facts for the voices are read from the same state afterwards.
 */
#include "engine/morph/Morph.h"

#include <cmath>
#include <utility>

#include "base/Saturate.h"
#include "dsp/Math.h"

namespace virela {
namespace {

constexpr float kSmoothingMs = 12.0f;
constexpr double kLargestGlide = 0.25;  // a fader that moves further within one block has jumped
constexpr std::array kFilterModeParams{kParamFilterModeA, kParamFilterModeB};

int filterModeOf(double value) { return nearestChoice(value, static_cast<int>(paramSpecs[kParamFilterModeA].max)); }

}  // namespace

Morph::Morph(const LiveParameters& params, Snapshots& snapshots, MorphFader& fader)
    : params_(params), snapshots_(snapshots), fader_(fader) {}

void Morph::prepare(float sampleRate, std::uint32_t loadEpoch) {
    for (int i = 0; i < kParamCount; ++i) applied_[i] = params_.get(i);
    sidesChanged_ = true;
    faderPosition_ = blockPosition_ = morphPosition_ = clamp01(applied_[kParamCrossfader]);
    fader_.leaveLane(faderPosition_);
    morphSmoother_.setTime(kSmoothingMs, sampleRate);
    morphSmoother_.value = static_cast<float>(faderPosition_);
    morphEpoch_ = loadEpoch;
}

bool Morph::glidesTo(double position, std::uint32_t loadEpoch) const {
    // A move from 0.1 to 0.3 glides, while one from 0.1 to 0.5 jumps. The distance is measured
    // from the smoothed value, not from the fader's last position.
    return loadEpoch == morphEpoch_ && std::abs(position - morphSmoother_.value) <= kLargestGlide;
}

bool Morph::takeInSides(std::uint32_t loadEpoch) {
    const bool replaced = snapshots_.collect();
    sidesChanged_ |= replaced;
    if (snapshots_.hasChangedFields()) {
        // An edit is solved for the position that this very block will morph to.
        const double goal = clamp01(fader_.crossfaderOverride());
        // The preview is a copy, because advancePosition moves the real smoother later in the
        // block. Advancing it here as well would make the morph run two blocks ahead and miss the
        // position that the edit was solved for.
        Smoother preview = morphSmoother_;
        snapshots_.captureChangedFields(glidesTo(goal, loadEpoch) ? preview.renderBlockLast(goal) : goal);
        sidesChanged_ = true;
    }
    return replaced;
}

void Morph::apply(std::uint32_t loadEpoch) {
    if (sidesChanged_) sortParameters();
    // The live values have to be in place before advancePosition, which reads the fader from the
    // applied values and then writes the effective position over it.
    for (const int i : unmorphed_.all()) applied_[i] = params_.get(i);

    const std::pair before{morphPosition_, blockPosition_};
    advancePosition(loadEpoch);
    // The flag is tested first so that it is cleared in every case. With the test on the position
    // in front, a moving fader would skip the exchange and leave the flag set.
    if (!std::exchange(sidesChanged_, false) && before == std::pair{morphPosition_, blockPosition_}) return;

    const auto& [a, b] = sides();
    for (const int i : moving_.all())
        applied_[i] = morphValue(i, a.value[i], b.value[i], morphPosition_, blockPosition_);
}

// Values on which both sides agree are written here once and are not touched again until the sides
// change. This is why anything that alters a side has to set the flag.
void Morph::sortParameters() {
    const auto& [a, b] = sides();
    unmorphed_.size = moving_.size = 0;
    for (int i = 0; i < kParamCount; ++i) {
        if (isLegacyModParam(i))
            applied_[i] = 0.0;  // loading has turned these into cables
        else if (isNonMorphParam(i) || !bothCarry(sides(), i))
            unmorphed_.add(i);
        else if (a.value[i] != b.value[i])
            moving_.add(i);
        else
            applied_[i] = a.value[i];
    }
}

void Morph::advancePosition(std::uint32_t loadEpoch) {
    faderPosition_ = clamp01(applied_[kParamCrossfader]);
    blockPosition_ = applied_[kParamCrossfader] = fader_.morphOverride().value_or(faderPosition_);
    if (glidesTo(blockPosition_, loadEpoch)) {
        morphPosition_ = clamp01(morphSmoother_.renderBlockLast(blockPosition_));
    } else {
        // In a jump the smoother is set to the goal as well, or the next block would glide from
        // the old position. The epoch needs to be noted only here, since a new one always leads to
        // this branch.
        morphPosition_ = blockPosition_;
        morphSmoother_.value = static_cast<float>(blockPosition_);
        morphEpoch_ = loadEpoch;
    }
}

MorphInputs Morph::facts() const {
    MorphInputs facts{.active = bothValid(sides()), .sideB = sideAt(blockPosition_) == kSideB};
    if (bothCarry(sides(), kParamOctave)) {
        for (const int side : {kSideA, kSideB})
            facts.octave[side] = static_cast<float>(sides()[side].value[kParamOctave]);
        facts.octaveSplit = facts.octave[kSideA] != facts.octave[kSideB];
    }
    for (int filter = 0; filter < kFilterCount; ++filter)
        facts.filterMode[filter] = morphFilterMode(kFilterModeParams[filter]);
    return facts;
}

FilterModeMorph Morph::morphFilterMode(int param) const {
    const int mode = filterModeOf(applied_[param]);
    const int modeA = filterModeOf(sides()[kSideA].value[param]);
    const int modeB = filterModeOf(sides()[kSideB].value[param]);
    // Unless both sides carry the mode and differ in it, all three modes are the same and nothing
    // is marked as morphing. The applied mode then stands in for the values of the sides, which
    // may not be set.
    if (!bothCarry(sides(), param) || modeA == modeB) return {.mode = mode, .modeA = mode, .modeB = mode};
    return {.morphing = true, .mode = mode, .modeA = modeA, .modeB = modeB, .mix = static_cast<float>(morphPosition_)};
}

bool Morph::effectiveFilterLock(int filter, bool ownLock) const {
    // The lock switches on the unsmoothed block position, like the discrete parameters. The
    // voice's own setting also wins when only one of two valid sides stores a lock.
    if (!bothValid(sides())) return ownLock;
    const auto& [a, b] = sides();
    return pickSnapshotValue(a.filterLock[filter], b.filterLock[filter], ownLock, blockPosition_);
}

}  // namespace virela
