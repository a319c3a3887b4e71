/*
 * Compares the fast approximations with the standard library over dense grids, then checks the
 * exact values and extreme inputs that a grid can miss.
 */
#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace virela {
namespace {

using std::numbers::pi;

TEST(VectorMath, ApproximationsFollowTheLibraryOverTheirRange) {
    struct Case {
        const char* name;
        float (*fast)(float);
        double (*exact)(double);
        double from, to, relative, absolute;
    };
    // The logarithm is split because the grid is linear: over a range up to 3e38 the first step is
    // already about 3e33 and would skip all small inputs. Sine and cosine have an absolute
    // allowance, since a relative one shrinks to nothing at their zeros.
    const Case cases[] = {
        {"exp2", fastExp2, [](double x) { return std::exp2(x); }, -125, 126, 3e-7, 0},
        {"exp", fastExp<float>, [](double x) { return std::exp(x); }, -20, 20, 2e-6, 0},
        {"log2 near 1", fastLog2, [](double x) { return std::log2(x); }, 0.25, 4, 5e-7, 0},
        {"log2 of large", fastLog2, [](double x) { return std::log2(x); }, 4, 3e38, 2e-7, 0},
        {"log2 of small", fastLog2, [](double x) { return std::log2(x); }, 2e-38, 1e-30, 2e-7, 0},
        {"pow", [](float x) { return fastPow(x, 1.4f); }, [](double x) { return std::pow(x, 1.4); }, 0, 2, 2e-6, 0},
        {"sin", sinPi, [](double x) { return std::sin(pi * x); }, -1000, 1000, 3e-7, 1e-12},
        {"cos", cosPi, [](double x) { return std::cos(pi * x); }, -2, 2, 0, 6e-7},
        {"tan", tanPi<float>, [](double x) { return std::tan(pi * x); }, -0.4999, 0.4999, 5e-7, 0},
        {"tanh", fastTanh<float>, [](double x) { return std::tanh(x); }, -50, 50, 2e-6, 0},
        {"tanh near 0", fastTanh<float>, [](double x) { return std::tanh(x); }, -0.1, 0.1, 3e-7, 0},
    };
    constexpr int kPoints = 100003;
    for (const Case& c : cases) {
        for (int i = 0; i <= kPoints; ++i) {
            // Rounded to float before both calls, so the exact function sees the same argument and
            // the rounding does not count as an error.
            const auto x = static_cast<float>(c.from + (c.to - c.from) * i / kPoints);
            ASSERT_NEAR(c.fast(x), c.exact(x), c.relative * std::abs(c.exact(x)) + c.absolute) << c.name << " " << x;
        }
    }
}

TEST(VectorMath, RestingValuesAreExactAndExtremesStayFinite) {
    EXPECT_EQ(fastExp2(0.0f), 1.0f);
    EXPECT_EQ(fastLog2(8.0f), 3.0f);
    EXPECT_EQ(fastPow(0.0f, 0.7f), 0.0f);
    EXPECT_EQ(fastRaisedCosine(0.0f), 0.0f);
    EXPECT_EQ(fastRaisedCosine(1.0f), 1.0f);
    // isnormal also rejects zero and subnormal results, so even -1e30 must give a small normal
    // number. NaN must come out finite from both functions.
    for (const float x : {1e30f, -1e30f, INFINITY, NAN}) {
        EXPECT_TRUE(std::isnormal(fastExp2(x))) << x;
        EXPECT_NEAR(std::abs(fastTanh(x)), 1.0f, 1e-6f) << x;
    }
}

}  // namespace
}  // namespace virela
