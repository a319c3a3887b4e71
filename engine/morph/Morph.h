#pragma once

#include <cstdint>
#include <span>

#include "dsp/Smoother.h"
#include "engine/LiveParameters.h"
#include "engine/morph/MorphFader.h"
#include "engine/morph/Snapshots.h"
#include "voice/BlockInputs.h"

namespace virela {

// Gives each block the parameter values that it renders with: a blend of the two sides where both carry the parameter,
// and the live value elsewhere. Audio thread.
class Morph {
public:
    Morph(const LiveParameters& params, Snapshots& snapshots, MorphFader& fader);

    void prepare(float sampleRate, std::uint32_t loadEpoch);

    // Collects installed sides and captures edits into them. True when a side was replaced.
    bool takeInSides(std::uint32_t loadEpoch);

    // Moves the position on by one block and brings `applied` up to date. A new load epoch makes the position jump.
    void apply(std::uint32_t loadEpoch);

    MorphInputs facts() const;

    const ParamValues& applied() const { return applied_; }
    const SidePair& sides() const { return snapshots_.audioSides(); }

    double faderPosition() const { return faderPosition_; }  // the user's fader, whatever a lane does
    double blockPosition() const { return blockPosition_; }  // on which discrete settings switch
    double morphPosition() const { return morphPosition_; }  // smoothed, for continuous ones

    // The same two for a lane's settings. A lane that drives the morph has its own chosen by the user's fader.
    double crossfaderPosition(int lane) const { return isDrivenBy(lane) ? faderPosition_ : blockPosition_; }
    double storedMorphPosition(int lane) const { return isDrivenBy(lane) ? faderPosition_ : morphPosition_; }

    bool effectiveFilterLock(int filter, bool ownLock) const;

private:
    struct ParamList {
        PerParam<std::uint16_t> indexes{};
        std::size_t size = 0;

        void add(int index) { indexes[size++] = static_cast<std::uint16_t>(index); }
        std::span<const std::uint16_t> all() const { return std::span(indexes).first(size); }
    };

    bool isDrivenBy(int lane) const { return lane == kTargetLane && fader_.morphOverride(); }
    bool glidesTo(double position, std::uint32_t loadEpoch) const;
    void sortParameters();
    void advancePosition(std::uint32_t loadEpoch);
    FilterModeMorph morphFilterMode(int param) const;

    const LiveParameters& params_;
    Snapshots& snapshots_;
    MorphFader& fader_;

    ParamValues applied_ = paramDefaults;
    ParamList unmorphed_;
    ParamList moving_;  // the sides differ; the rest keep the value that they agree on
    bool sidesChanged_ = true;

    Smoother morphSmoother_;
    std::uint32_t morphEpoch_ = 0;
    double faderPosition_ = 0.0;
    double blockPosition_ = 0.0;
    double morphPosition_ = 0.0;
};

// What the side at the position says, if both sides say anything; otherwise the engine's own setting.
template <typename T>
T pickSnapshotValue(const std::optional<T>& a, const std::optional<T>& b, T own, double position) {
    return a && b ? *(sideAt(position) == kSideA ? a : b) : own;
}

}  // namespace virela
