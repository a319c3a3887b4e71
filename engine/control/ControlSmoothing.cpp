/*
 * Moves the control values that all voices share toward their targets, one block at a time, each
 * with a smoothing time of its own. `prepare` has to come first, since it sets the times and
 * starting values that `run` carries on from. In `run`, the sections take their targets from the
 * modulation result and the other parameters from the applied values, while the ratio has a path
 * of its own that can slow its smoother for a glide. The results land in the controls of the
 * referenced block inputs, and `cutoffKnobPosition` reads a smoothed value back from there.
 */
#include "engine/control/ControlSmoothing.h"

#include <cmath>
#include <utility>

#include "dsp/DriftWalk.h"
#include "dsp/Math.h"

namespace virela {
namespace {

// `endRatioGlide` restores this time too, so the table and the end of a glide must share it.
constexpr float kRatioMs = 5.0f;
constexpr float kFmOverflowMs = 10.0f;
constexpr float kDriftBoundCents = 2.0f;
// Over one second the per-block retentions multiply to e^-0.7, about 0.5, whatever the sample rate
// and block size.
constexpr float kDriftRelaxationHz = 0.7f;

struct SectionRow {
    BlockControl control;
    Section section;
    float milliseconds;
};

// The ratio is listed so that `prepare` starts it, but `run` skips its row and leaves it to
// `smoothRatio`. The FM overflow is no parameter and has no row, so both methods handle it by
// name.
constexpr auto kSectionRows = std::to_array<SectionRow>({
    {BlockControl::Ratio, Section::Ratio, kRatioMs},
    {BlockControl::Fm, Section::Fm, 10.0f},
    {BlockControl::Fold, Section::Fold, 10.0f},
    {BlockControl::FoldBias, Section::FoldBias, 10.0f},
    {BlockControl::FoldCharacter, Section::FoldCharacter, 10.0f},
    {BlockControl::Feedback, Section::Feedback, 10.0f},
    {BlockControl::Shape, Section::Shape, 10.0f},
    {BlockControl::NoiseMix, Section::Noise, 10.0f},
    {BlockControl::CutoffA, Section::CutoffA, 3.0f},
    {BlockControl::CutoffB, Section::CutoffB, 3.0f},
});

template <typename Control>
struct ParamRow {
    Control control;
    ParamId param;
    float milliseconds;
};

constexpr auto kBlockRows = std::to_array<ParamRow<BlockControl>>({
    {BlockControl::ResonanceA, kParamResonanceA, 5.0f},
    {BlockControl::ResonanceB, kParamResonanceB, 5.0f},
    {BlockControl::DriveA, kParamDriveA, 15.0f},
    {BlockControl::DriveB, kParamDriveB, 15.0f},
    {BlockControl::LpgTone, kParamLpgTone, 5.0f},
    {BlockControl::LpgResponse, kParamLpgResponse, 5.0f},
    {BlockControl::LpgRing, kParamLpgRing, 5.0f},
});

constexpr auto kValueRows = std::to_array<ParamRow<ValueControl>>({
    {ValueControl::KeyTrackA, kParamKeyTrackA, 15.0f},
    {ValueControl::KeyTrackB, kParamKeyTrackB, 15.0f},
    {ValueControl::Env1CurveA, kParamEnv1CurveA, 20.0f},
    {ValueControl::Env1CurveD, kParamEnv1CurveD, 20.0f},
    {ValueControl::Env1CurveR, kParamEnv1CurveR, 20.0f},
    {ValueControl::Env1Curve, kParamEnv1CurveGlob, 20.0f},
    {ValueControl::Env2CurveA, kParamEnv2CurveA, 20.0f},
    {ValueControl::Env2CurveD, kParamEnv2CurveD, 20.0f},
    {ValueControl::Env2CurveR, kParamEnv2CurveR, 20.0f},
    {ValueControl::Env3CurveA, kParamEnv3CurveA, 20.0f},
    {ValueControl::Env3CurveD, kParamEnv3CurveD, 20.0f},
    {ValueControl::Env3CurveR, kParamEnv3CurveR, 20.0f},
});

float targetOf(ParamId param, double value) {
    // Modulated values can leave the parameter's range, so the clamp comes first. The LPG tone is
    // smoothed as a base-2 logarithm: a value of 8 becomes 3, and whoever reads that control gets
    // the logarithm.
    const auto target = static_cast<float>(clampToParamRange(param, value));
    return param == kParamLpgTone ? std::log2(target) : target;
}

void start(Smoother& smoother, float milliseconds, float sampleRate, float value) {
    smoother.setTime(milliseconds, sampleRate);
    smoother.value = value;
}

}  // namespace

ControlSmoothing::ControlSmoothing(BlockInputs& inputs) : inputs_(inputs) {
    // The unsigned arithmetic wraps, which gives each of the twelve walks a different seed, so
    // that the pitch classes do not drift in step.
    for (std::uint32_t i = 0; i < driftState_.size(); ++i) driftState_[i].seedIfUnused(0xC3C3u - i * 0x61C8864Fu);
}

void ControlSmoothing::prepare(float sampleRate) {
    ControlInputs& controls = inputs_.controls;
    const auto applied = [this](ParamId param) { return targetOf(param, (*inputs_.applied)[param]); };
    for (const auto& [control, section, milliseconds] : kSectionRows)
        start(controls.blocks[control].smoother, milliseconds, sampleRate, applied(kSections[section].param));
    for (const auto& [control, param, milliseconds] : kBlockRows)
        start(controls.blocks[control].smoother, milliseconds, sampleRate, applied(param));
    for (const auto& [control, param, milliseconds] : kValueRows)
        start(controls.values[control], milliseconds, sampleRate, applied(param));
    start(controls.blocks[BlockControl::FmOverflow].smoother, kFmOverflowMs, sampleRate, 0.0f);

    sampleRate_ = sampleRate;
    driftRetention_ = std::exp(-kDriftRelaxationHz * kBlockSize / sampleRate);
    // The ratio has its short time again from the table above, so a running or expected glide is
    // forgotten along with it.
    foldReady_ = ratioJumpPending_ = ratioGlideActive_ = false;
}

void ControlSmoothing::run(const GlobalModulation& modulation) {
    const ParamValues& applied = *inputs_.applied;
    const GlobalValues& values = modulation.values();
    ControlInputs& controls = inputs_.controls;

    // The first block starts on the modulated fold, since a sweep of the folder is heard.
    if (!std::exchange(foldReady_, true))
        controls.blocks[BlockControl::Fold].smoother.value = targetOf(kParamFold, values[Section::Fold]);

    smoothRatio(modulation.ratio());
    for (const SectionRow& row : kSectionRows)
        if (row.section != Section::Ratio)
            smooth(row.control, targetOf(kSections[row.section].param, values[row.section]));
    smooth(BlockControl::FmOverflow, static_cast<float>(values.fmOverflow()));
    for (const auto& row : kBlockRows) smooth(row.control, targetOf(row.param, applied[row.param]));
    for (const auto& row : kValueRows)
        controls.values[row.control].processLast(targetOf(row.param, applied[row.param]));

    const RatioLockSet& lock = *inputs_.tuning.lockSet;
    controls.pitchRestSemitones = static_cast<float>(lock.ratioLockSemitones(applied[kParamPitchDegRest]));
    controls.pitchPeakSemitones = static_cast<float>(lock.ratioLockSemitones(applied[kParamPitchDegPeak]));
    drift();
}

// The voices skip the noise and the FM overflow at exactly 0, so these two have to arrive there.
void ControlSmoothing::smooth(BlockControl control, float target) {
    auto& [block, smoother] = inputs_.controls.blocks[control];
    if (control == BlockControl::NoiseMix) return smoother.processSettling(block, target);
    smoother.process(block, target);
    // The snap follows the processing, so the exact 0 is what the next block starts from.
    if (control == BlockControl::FmOverflow && target == 0.0f && smoother.value < 1e-6f) smoother.value = 0.0f;
}

void ControlSmoothing::smoothRatio(const RatioSteps::Result& ratio) {
    Smoother& smoother = inputs_.controls.blocks[BlockControl::Ratio].smoother;
    // A ratio that makes no sense leaves the modulator on the note.
    const double wanted = std::isfinite(ratio.ratio) ? ratio.ratio : 1.0;
    // The exchange stands first so that the expectation is used up by this call even if the ratio
    // did not snap. Otherwise an unrelated snap much later would glide.
    const bool jumped = std::exchange(ratioJumpPending_, false) && ratio.snappedElsewhere && !ratio.tied;
    if (jumped) {
        // The distance is relative and capped at 1, which keeps the time between 50 and 550 ms.
        // From a ratio of 2 to one of 3 it is 0.5, which gives 300 ms.
        const double distance = std::min(1.0, std::abs(wanted / smoother.value - 1.0));
        smoother.setTime(50.0f + 500.0f * static_cast<float>(distance), sampleRate_);
        ratioGlideActive_ = true;
    } else if (!inputs_.tuning.locksRatio() || ratio.tied || ratio.snappedElsewhere) {
        // A tie, a further snap or an unlocked ratio ends the slide, since the ratio would
        // otherwise keep following its target at the slow time.
        endRatioGlide();
    }

    const float target = targetOf(kParamRatio, wanted);
    smooth(BlockControl::Ratio, target);

    // So slow a smoother can come to rest further from its target than the tolerance.
    if (ratioGlideActive_ && std::abs(smoother.value - target) <= 1e-4f) smoother.value = target;
    if (smoother.restsAt(target)) endRatioGlide();
}

void ControlSmoothing::endRatioGlide() {
    if (std::exchange(ratioGlideActive_, false))
        inputs_.controls.blocks[BlockControl::Ratio].smoother.setTime(kRatioMs, sampleRate_);
}

void ControlSmoothing::drift() {
    for (std::size_t i = 0; i < driftState_.size(); ++i)
        driftWalk(inputs_.controls.driftCents[i], driftState_[i], driftRetention_, kDriftBoundCents);
}

float ControlSmoothing::cutoffKnobPosition(BlockControl cutoff) const {
    // The range of cutoff A serves both cutoffs, so they have to share it, and its minimum must be
    // above 0 for the logarithm. With a range of 20 to 20000, for instance, 200 Hz would sit at
    // one third of the knob's travel.
    const ParamSpec& range = paramSpecs[kParamCutoffA];
    const double hertz = inputs_.controls.blocks[cutoff].smoother.value;
    return static_cast<float>(clamp01(std::log(hertz / range.min) / std::log(range.max / range.min)));
}

}  // namespace virela
