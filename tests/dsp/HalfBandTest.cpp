/*
 * Checks the half-band resamplers against a plainly written reference filter and pins some of
 * their taps. Noise goes up to twice the rate, is squared there and comes back down, and the
 * result must match the reference sample by sample.
 */
#include "dsp/HalfBand.h"

#include <gtest/gtest.h>

#include "dsp/Random.h"
#include "tests/support/ReferenceFir.h"

namespace virela {
namespace {

template <int Taps, DecimateAt At>
void expectTextbookRoundTrip() {
    Upsampler<Taps> up;
    Decimator<Taps, At> down;
    test::ReferenceOversampler reference(Taps, At == DecimateAt::First);
    Xorshift32 noise{1};
    // The resamplers and the reference live through all blocks, so the filter history must carry
    // over. The lengths include an empty block, a single sample and odd counts.
    for (const int count : {64, 0, 1, 3, 128, 7, 33}) {
        std::vector<float> in(count), steps(2 * count), out(count);
        for (float& sample : in) sample = noise.nextBipolar();
        up.process(in, steps.data());
        // Squaring makes new frequencies at the doubled rate, so both filters have work to do.
        for (float& step : steps) step *= step;
        down.process(steps.data(), out);
        for (int i = 0; i < count; ++i)
            ASSERT_NEAR(out[i], reference(in[i], [](double x) { return x * x; }), 2e-6) << Taps << " taps, " << count;
    }
}

TEST(HalfBand, PolyphaseFormEqualsThePlainFilterHoweverTheStreamIsCut) {
    expectTextbookRoundTrip<15, DecimateAt::First>();
    expectTextbookRoundTrip<15, DecimateAt::Second>();
    expectTextbookRoundTrip<31, DecimateAt::First>();
    expectTextbookRoundTrip<31, DecimateAt::Second>();
}

TEST(HalfBand, ImpulseResponsesHaveTheDesignedTaps) {
    // Upsampling by two doubles the gain, so an impulse of 0.5 brings out the taps themselves. The
    // middle of 15 taps is index 7, and that of 31 is index 15.
    const Block64 impulse{{0.5f}};
    OversampledBlock<2> taps;
    Upsampler<15>().process(impulse.samples, taps.data());
    EXPECT_FLOAT_EQ(taps[7], 0.499956459f);
    EXPECT_FLOAT_EQ(taps[6], 0.297828287f);
    Upsampler<31>().process(impulse.samples, taps.data());
    EXPECT_FLOAT_EQ(taps[15], 0.500386357f);
    EXPECT_FLOAT_EQ(taps[16], 0.316117853f);
}

}  // namespace
}  // namespace virela
