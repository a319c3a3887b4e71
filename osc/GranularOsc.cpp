/*
 * Plays a loaded sample as up to four overlapping grains, each with its own position, rate and
 * window. A renderer made for one block first works out grain length, playback rate and scan
 * region for every sample. It then moves the scan position, starts a grain when the countdown runs
 * out, and sums the grains that sound. The grains, the countdown and the scan position live in the
 * state, so they carry on across blocks. A rate of 0 marks a free slot, which is why no computed
 * rate may be 0.
 */
#include "osc/GranularOsc.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/Saturate.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

static_assert(kGrainCount == kLanes, "the grains' windows are worked out as one vector");

constexpr float kRecordedPitchHz = 261.6256f;  // middle C plays the sample as it was recorded

// Brings a position into 0..length, the end excluded.
inline double wrapPosition(double position, double length) {
    // Most steps stay inside and skip the division. Otherwise -1 in a length of 100 becomes 99,
    // while a tiny negative value can round up to the length itself, which the last line turns
    // into 0.
    if (position >= 0.0 && position < length) return position;
    position -= std::floor(position / length) * length;
    return position >= 0.0 && position < length ? position : 0.0;
}

// One block's work.
class GranularRenderer {
public:
    GranularRenderer(GranularOscState& state, const OscInputs& in, const GranularInputs& granular)
        : state_(state),
          in_(in),
          granular_(granular),
          frames_(granular.sample->frames),
          length_(static_cast<double>(frames_.size())) {}

    void render(Block64& out) {
        const BlockTiming& timing = in_.timing;
        const auto voice = static_cast<std::uint32_t>(std::max(timing.voiceIndex, 0));
        state_.generator.seedIfUnused(voice * 747796405u + 2654435769u);
        for (double& position : state_.position) position = wrapPosition(position, length_);  // a new sample
        measureGrains();

        for (int i = 0; i < kBlockSize; ++i) {
            // A fresh note frees all slots. The countdown falls from 0 to -1 below, so its first
            // grain starts on this very sample. A retriggered note lets the running grains and the
            // scan go on.
            if (i == timing.noteStart && !timing.retrigger) {
                state_.rate = {};
                state_.countdown = 0.0f;
                state_.scanPosition = 0.0;
            }
            state_.scanPosition = wrapPosition(state_.scanPosition + rate_[i] * granular_.scan, scanRegion_[i]);
            state_.countdown -= 1.0f;
            if (state_.countdown <= 0.0f) startGrain(i);
            // At density 1 a grain starts every quarter of a length, and four Hann windows spaced
            // so add up to 2; the half brings that to 1.
            out[i] = 0.5f * playGrains();
        }
    }

private:
    void measureGrains() {
        constexpr float kShortestSeconds = 0.01f;
        constexpr float kLengthOctaves = 5.64385619f;  // up to fifty times that
        const float sampleRate = in_.timing.sampleRate;
        grainLength_ = mapBlock(
            [=](Float4 index, Float4 depth) {
                // Index times depth reaches the longest grain at 0.2. At 48 kHz, 0 gives 480
                // samples, 0.1 about 3394 and 0.2 gives 24000.
                const Float4 position = clampTo(index * depth * (1.0f / 0.2f), 0.0f, 1.0f);
                return fastExp2(position * kLengthOctaves) * (kShortestSeconds * sampleRate);
            },
            in_.fmIndex, in_.fmDepth);

        // A 44.1 kHz sample in a 48 kHz session moves 0.91875 frames per output sample at middle C
        // and ratio 1.
        const float ratePerHz = static_cast<float>(granular_.sample->sampleRate / sampleRate) / kRecordedPitchHz;
        // The floor keeps a running grain's rate apart from the idle mark 0, and keeps the region
        // that is divided by below above zero.
        rate_ = mapBlock([=](Float4 ratio, Float4 hz) { return maxOf(ratio * hz * ratePerHz, Float4(1e-6f)); },
                         in_.ratio, in_.frequency);

        // The scan covers four grains' worth of material, and the span stretches that toward the whole sample.
        const Float4 whole(static_cast<float>(length_));
        scanRegion_ = mapBlock(
            [&](Float4 length, Float4 rate) {
                const Float4 region = minOf(4.0f * length * rate, whole);
                if (granular_.span <= 0.0f) return region;
                // The span works as an exponent: with a region of 1000 frames in a sample of
                // 16000, a span of 0.5 gives 1000 * sqrt(16) = 4000, and 1 gives the whole sample.
                return minOf(region * fastPow(whole / region, Float4(granular_.span)), whole);
            },
            grainLength_, rate_);
    }

    // An idle grain, or else the one nearest to its end.
    std::ptrdiff_t chooseSlot() const {
        if (const auto idle = std::ranges::find(state_.rate, 0.0f); idle != state_.rate.end())
            return idle - state_.rate.begin();
        return std::ranges::max_element(state_.windowPhase) - state_.windowPhase.begin();
    }

    float drawChance() { return 0.5f * state_.generator.nextBipolar() + 0.5f; }

    float drawRate(int i) {
        const float octaveChance = clampTo(in_.feedback[i], -1.0f, 1.0f);
        const float chance = drawChance();
        // The sign of the feedback picks the direction: 0.3 doubles the rate of about 30 % of the
        // grains, -0.3 halves it for as many.
        float rate = rate_[i] * (chance < octaveChance ? 2.0f : chance < -octaveChance ? 0.5f : 1.0f);
        if (granular_.jitterCents > 0.0f)
            rate *= fastExp2(state_.generator.nextBipolar() * granular_.jitterCents / 1200.0f);
        return granular_.reverse > 0.0f && granular_.reverse > drawChance() ? -rate : rate;
    }

    // Rate and window step are fixed here for the grain's whole life, so later changes of pitch or
    // length reach only the grains that start after them.
    void startGrain(int i) {
        const auto slot = chooseSlot();
        // At full noise mix the start strays by up to a quarter of the sample either way; wrapping
        // the sum takes care of both ends.
        const double scatter = clamp01(in_.noiseMix[i]) * 0.25f * state_.generator.nextBipolar();
        const double start = (scatter + clamp01(in_.shape[i])) * length_ + state_.scanPosition;
        state_.position[slot] = wrapPosition(start, length_);
        state_.rate[slot] = drawRate(i);
        state_.windowPhase[slot] = 0.0f;
        state_.windowIncrement[slot] = 1.0f / std::max(16.0f, grainLength_[i]);
        // Density 0 stretches the gap sixteenfold, from a quarter of a grain to four grain
        // lengths, which leaves silence between grains.
        state_.countdown = grainLength_[i] * 0.25f * fastExp2((1.0f - granular_.density) * 4.0f);
    }

    // Hann windows, whose peak the window control draws toward the start.
    std::array<float, kGrainCount> windows() const {
        Float4 phase = load(state_.windowPhase.data());
        // At window 1 the exponent is 5, and the peak moves from the middle of the grain to about
        // 13 % of it.
        if (granular_.window > 0.0f) phase = 1.0f - fastPow(1.0f - phase, Float4(4.0f * granular_.window + 1.0f));
        const Float4 root = sinPi(phase);
        std::array<float, kGrainCount> gains;
        store(gains.data(), root * root);
        return gains;
    }

    // Needs a position that `wrapPosition` has brought into range. The last frame is interpolated
    // toward the first, so the sample loops without a gap.
    float readSample(double position) const {
        const auto frame = saturateCast<std::ptrdiff_t>(position);
        const float next = frames_[frame + 1 < std::ssize(frames_) ? frame + 1 : 0];
        return blend(frames_[frame], next, static_cast<float>(position - static_cast<double>(frame)));
    }

    float playGrains() {
        const std::array<float, kGrainCount> gains = windows();
        float sum = 0.0f;
        for (int g = 0; g < kGrainCount; ++g) {
            if (state_.rate[g] == 0.0f) continue;
            sum += gains[g] * readSample(state_.position[g]);
            state_.position[g] = wrapPosition(state_.position[g] + state_.rate[g], length_);
        }

        // Idle slots advance too, but stay held at 1 and are skipped above. A grain whose window
        // reaches 1 gets rate 0, which frees its slot for `chooseSlot`.
        const Float4 phase = load(state_.windowPhase.data()) + load(state_.windowIncrement.data());
        store(state_.windowPhase.data(), minOf(phase, Float4(1.0f)));
        store(state_.rate.data(), xsimd::select(phase < Float4(1.0f), load(state_.rate.data()), Float4(0.0f)));
        return sum;
    }

    GranularOscState& state_;
    const OscInputs& in_;
    const GranularInputs& granular_;
    // Must stay declared before `length_`, which is initialised from it.
    const std::span<const float> frames_;
    const double length_;

    Block64 grainLength_;  // samples
    Block64 rate_;         // frames per sample
    Block64 scanRegion_;   // frames
};

}  // namespace

// The clears must follow `begin`, which sets the fundamental's gain to 1; at 0 the folder adds no
// sine to the grains. Without a sample, or with an empty one, the output is silence and the state
// stays as it is.
void renderGranularOsc(GranularOscState& state, const OscInputs& in, const GranularInputs& granular, OscBlock& out) {
    out.begin(in.frequency, in.timing.sampleRate);
    out.phase.clear();
    out.fundamentalGain.clear();
    if (granular.sample && !granular.sample->frames.empty())
        GranularRenderer(state, in, granular).render(out.output);
    else
        out.output.clear();
}

}  // namespace virela
