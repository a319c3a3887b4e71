/*
 * Turns the ratio lane's current step into the FM ratio. `apply` first settles how the step's
 * value is to be read, then scales the step's ratio by the amount, snaps it to the lock and
 * finally glides it if the lane morphs. Interpolation between ratios runs on logarithms, so equal
 * steps are equal intervals. The last snapped ratio and the glide carry over from call to call.
 */
#include "engine/control/RatioSteps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dsp/Math.h"

namespace virela {
namespace {

// The floor keeps the logarithm finite for a ratio of zero or below.
double logRatio(double ratio) { return std::log(std::max(1e-6, ratio)); }

// The editor stores a pick from the lock's set as the centre of that ratio's share of 0..1. Patches from before the
// flag that says so are recognised by it.
bool stepsSitOnRanks(const LanePattern& pattern, int rankCount) {
    const auto ranks = static_cast<float>(rankCount);
    bool anyOn = false;
    for (const float step : pattern.steps) {
        if (step < kSilentStep) continue;
        // The minimum keeps a step of 1.0 in the last rank instead of one past it.
        const float rank = std::min(std::floor(step * ranks), ranks - 1.0f);
        // With four ranks the centres are 0.125, 0.375, 0.625 and 0.875: a step of 0.375 passes,
        // while 0.4 is 0.025 off and rules the pattern out.
        if (std::abs(step - (rank + 0.5f) / ranks) > 0.001f) return false;
        anyOn = true;
    }
    return anyOn;
}

// Empty when the steps name degrees and there are none.
std::optional<RatioStepMode> stepMode(const EffectiveLane& lane, const RatioLaneModes& modes,
                                      const TuningInputs& tuning, int degreeCount) {
    const int lockCount = tuning.lockSet->count;
    if (lane.morphs() ? lane.nearSide().absDegrees : modes.absDegrees.load())
        return lockCount > 0 ? std::optional(RatioStepMode::AbsoluteDegrees) : std::nullopt;

    const bool lockedToPicks = tuning.ratioLocked && degreeCount >= 2;
    if (!lockedToPicks && !modes.absolute.load()) return RatioStepMode::Bipolar;
    // The steps are only examined under a lock with at least two ratios; otherwise the flag alone
    // decides.
    const bool ranks =
        modes.rankEncoded.load() || (lockedToPicks && lockCount >= 2 && stepsSitOnRanks(lane.pattern, lockCount));
    return ranks && lockCount > 0 ? RatioStepMode::RankEncoded : RatioStepMode::Absolute;
}

double scaleRatioStep(double stepRatio, double baseRatio, double amount) {
    // Returned untouched, so a full amount skips both the clamp and the rounding of the
    // logarithms. With base 1 and step 4, an amount of 0.5 gives 2 before the clamp.
    if (amount == 1.0) return stepRatio;
    return clampToParamRange(kParamRatio, std::exp(blend(logRatio(baseRatio), logRatio(stepRatio), amount)));
}

}  // namespace

RatioSteps::Result RatioSteps::apply(double ratio, double amount, const MotionSeq& motion, const TuningInputs& tuning,
                                     int degreeCount) {
    const MotionLane& lane = motion.lane(kRatioLane);
    const std::optional<LaneReading> step = lane.read();
    const bool wanted = step && step->on && amount != 0.0;
    const auto mode = wanted ? stepMode(lane.settings(), motion.ratioModes(), tuning, degreeCount) : std::nullopt;
    const RatioLockSet& lock = *tuning.lockSet;
    // Dereferences `mode`, so it may only be called once `mode` is known to be set.
    const auto ratioAt = [&](float position) {
        return scaleRatioStep(fmRatioFromPosition(position, *mode, lock, ratio), ratio, amount);
    };

    Result result{.ratio = mode ? ratioAt(step->value) : ratio,
                  .stepped = mode.has_value(),
                  .absolute = mode && mode != RatioStepMode::Bipolar};

    if (tuning.locksRatio()) {
        // A tie slides evenly between two allowed ratios instead of stopping at each one on its way.
        result.tied = mode && step->glides;
        const double snapped = lock.snapRatioToLock(result.tied ? ratioAt(step->to) : result.ratio);
        // During a tie this compares destinations, so it reports the change when the tie begins,
        // not while it slides.
        result.snappedElsewhere = std::abs(snapped - std::exchange(lastSnappedRatio_, snapped)) > 1e-9;
        result.ratio = snapped;
        if (result.tied) {
            const double start = lock.snapRatioToLock(ratioAt(step->from));
            result.ratio = std::exp(blend<double>(logRatio(start), logRatio(snapped), step->phase));
        }
    }

    if (wanted && lane.settings().morphs()) {
        const auto logarithm = static_cast<float>(logRatio(result.ratio));
        // An unchanged value skips the exponential, so a ratio at rest is not altered by the trip
        // through float.
        if (const float glided = valueGlide_.glideLaneValue(logarithm, *step); glided != logarithm)
            result.ratio = std::exp(glided);
    } else {
        valueGlide_.reset();
    }
    return result;
}

}  // namespace virela
