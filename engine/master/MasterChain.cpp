/*
 * Takes the mixed voices through a fixed series of effects, from chorus and reverb to the
 * saturator and the limiter. `process` smooths the controls first, because the stages read the
 * resulting blocks. The levels are measured after the limiter, on the signal that leaves, and
 * `outputGuard` relies on that measurement to decide whether the block can go out. A false result
 * means that the block was silenced and the state of several stages cleared.
 */
#include "engine/master/MasterChain.h"

#include <cmath>

#include "dsp/BlockMath.h"
#include "dsp/Float4.h"
#include "dsp/Math.h"

namespace virela {
namespace {

// In the order of the chain's controls.
constexpr std::array kControlParams{kParamGain, kParamNoise, kParamPreDelay, kParamRevDecay, kParamDamping,
                                    kParamMix,  kParamEqLo,  kParamEqMid,    kParamEqHi};
constexpr float kGainMs = 5.0f;
constexpr float kControlMs = 10.0f;
constexpr float kMeterAttackSeconds = 0.005f;
constexpr float kMeterReleaseSeconds = 0.1f;

float targetOf(ParamId param, const ParamValues& applied) {
    return static_cast<float>(clampToParamRange(param, applied[param]));
}

// Both paths are at full level in the middle, and each only fades on its far side.
Float4 mixDryAndWet(Float4 dry, Float4 wet, Float4 mix) {
    // A mix of 0.25 gives the wet path 0.25 / 0.75, a third, and the dry path its full level; at
    // 0.5 both are 1. The floor covers a mix of 0 or 1.
    const auto share = [](Float4 own, Float4 other) { return minOf(own / maxOf(other, Float4(1e-6f)), Float4(1.0f)); };
    return share(mix, 1.0f - mix) * wet + share(1.0f - mix, mix) * dry;
}

}  // namespace

void MasterChain::prepare(double sampleRate, const ParamValues& applied) {
    const auto rate = static_cast<float>(sampleRate);
    for (const Control which : kAll<Control>) {
        Smoothed& smoothed = controls_[which];
        smoothed.param = kControlParams[static_cast<int>(which)];
        smoothed.smoother.setTime(which == Control::Gain ? kGainMs : kControlMs, rate);
        // Starts at the target, so nothing fades in from a default after preparing.
        smoothed.smoother.value = targetOf(smoothed.param, applied);
    }
    chorus_.prepare(rate);
    reverb_.setSampleRate(rate);
    eq_.prepare(rate);
    noiseFloor_.prepare(rate);
    monoBass_.prepare(rate);
    highPass_.prepare(sampleRate);
    saturator_.prepare(rate);
    limiter_.prepare(rate);
    // The meters move once per block, so their rate is in blocks per second.
    meterAttack_ = onePoleCoefficient(kMeterAttackSeconds, rate / kBlockSize);
    meterRelease_ = onePoleCoefficient(kMeterReleaseSeconds, rate / kBlockSize);
}

// Leaves the equaliser, saturator, limiter and meters as they are; `outputGuard` resets those
// itself.
void MasterChain::reset() {
    chorus_.clear();
    reverb_.reset();
    monoBass_.reset();
    highPass_.reset();
}

bool MasterChain::process(Block64& left, Block64& right, const ParamValues& applied, const Block64& spread) {
    for (auto& [block, smoother, param] : controls_) smoother.process(block, targetOf(param, applied));

    chorus_.process(spread, left, right);
    addReverb(left, right);
    eq_.process({&control(Control::EqLow), &control(Control::EqMid), &control(Control::EqHigh)}, left, right);
    noiseFloor_.process(control(Control::Noise), left, right);
    monoBass_.process(left, right);
    highPass_.process(left, right);
    left *= control(Control::Gain);
    right *= control(Control::Gain);
    meters_.hot = saturator_.process(left, right);
    // Comes after gain and saturation, so that neither can raise the level past the ceiling again.
    limiter_.process(left, right);
    measure(0, left);
    measure(1, right);
    return outputGuard(left, right);
}

void MasterChain::addReverb(Block64& left, Block64& right) {
    const Block64 mid = mapBlock([](Float4 l, Float4 r) { return (l + r) * 0.5f; }, left, right);
    // The reverb takes one value per block for these, the one each control reaches at the block's
    // end, while the mix is applied sample by sample.
    const ReverbSettings settings{control(Control::PreDelay).last(), control(Control::Decay).last(),
                                  control(Control::Tone).last()};
    Block64 wetLeft, wetRight;
    reverb_.process(mid, settings, wetLeft, wetRight);
    left = mapBlock(mixDryAndWet, left, wetLeft, control(Control::Mix));
    right = mapBlock(mixDryAndWet, right, wetRight, control(Control::Mix));
}

void MasterChain::measure(int channel, const Block64& signal) {
    const float rms = rmsOf(signal);
    float& shown = meters_.rms[channel];
    // Rises with the attack and falls with the release. The shown level feeds back into itself, so
    // a NaN would stay in it for good.
    shown = blend(shown, rms, rms > shown ? meterAttack_ : meterRelease_);
    meters_.peak[channel] = peakOf(signal);
}

// A sample that is not finite always shows in the level that was just measured.
bool MasterChain::outputGuard(Block64& left, Block64& right) {
    // One test serves both channels, as a NaN or an infinity in either level carries into the sum.
    if (std::isfinite(meters_.rms[0] + meters_.rms[1])) return true;
    reset();
    eq_.reset();
    saturator_.reset();
    limiter_.reset();
    // Without this the bad level would remain in the meters, and every later block would be
    // silenced as well.
    meters_ = {};
    left.clear();
    right.clear();
    return false;
}

}  // namespace virela
