/*
 * Doubles or halves a sample rate with half-band filters whose taps are worked out at compile
 * time. Each call lays the kept history and the new samples end to end in a local line, saves the
 * newest part of it for the next call, and then slides the filter along it. Only the side taps
 * need a sum, as the centre tap touches a single sample. All input is in the line before the first
 * output is written.
 */
#include "dsp/HalfBand.h"

#include <algorithm>
#include <cassert>

#include "dsp/Float4.h"
#include "dsp/History.h"

namespace virela {
namespace {

// The taps that are not zero: the centre, and those at odd distances from it, outermost first.
template <int Taps>
struct HalfbandFir {
    // Odd distances only: 15 taps reach 7, so the four entries stand for 7, 5, 3 and 1, and 31
    // taps need eight.
    std::array<float, (Taps + 1) / 4> side{};
    float centre = 0.0f;
};

// The Bessel function I0 of the square root of the argument.
constexpr double besselI0OfRoot(double square) {
    double sum = 1.0, term = 1.0;
    // The power series in square / 4, where each term comes from the one before. Taking the square
    // as the argument spares a root, which the compile-time design would otherwise need.
    for (int k = 1; k < 40; ++k) {
        term *= square / (4.0 * k * k);
        sum += term;
    }
    return sum;
}

template <int Taps>
constexpr HalfbandFir<Taps> designHalfband(double kaiserBeta, double gain) {
    constexpr int kReach = Taps / 2;
    constexpr double kSinglePi = 3.1415927f;
    const double betaSquared = kaiserBeta * kaiserBeta;

    std::array<double, (Taps + 1) / 4> side{};
    double sum = 0.5;
    for (int distance = kReach; double& tap : side) {
        const double position = static_cast<double>(distance) / kReach;
        const double window = besselI0OfRoot(betaSquared * (1.0 - position * position)) / besselI0OfRoot(betaSquared);
        // The sinc's sine is 1 at distances 1, 5, 9 and -1 at 3, 7, 11, so the remainder by 4
        // gives the sign.
        tap = window * (distance % 4 == 1 ? 1.0 : -1.0) / (distance * kSinglePi);
        sum += 2.0 * tap;
        distance -= 2;
    }

    HalfbandFir<Taps> fir;
    // Dividing by the sum of all taps, with each side tap counted twice, makes the gain at zero
    // frequency equal to `gain` whatever the window took away.
    std::ranges::transform(side, fir.side.begin(), [&](double tap) { return static_cast<float>(gain * tap / sum); });
    fir.centre = static_cast<float>(gain * 0.5 / sum);
    return fir;
}

template <int Taps, int Gain>
constexpr HalfbandFir<Taps> kFir = designHalfband<Taps>(Taps == 15 ? 7.0 : 4.0, Gain);

// The side taps over a window that starts at its oldest sample. They are symmetric, so each serves two samples.
template <typename T, int Taps>
inline T sumSideTaps(const HalfbandFir<Taps>& fir, const float* window) {
    constexpr int kNewest = Taps / 2;
    // With 15 taps the window has 8 samples, paired from the outside in: 0 with 7, 1 with 6, 2
    // with 5 and 3 with 4.
    T sum = (load<T>(window) + load<T>(window + kNewest)) * fir.side[0];
#pragma GCC unroll 8
    for (int k = 1; k <= kNewest / 2; ++k) sum += (load<T>(window + k) + load<T>(window + kNewest - k)) * fir.side[k];
    return sum;
}

inline void storePairs(float* to, float first, float second) {
    to[0] = first;
    to[1] = second;
}

inline void storePairs(float* to, Float4 firsts, Float4 seconds) {
    // The low halves interleave to f0 s0 f1 s1 and the high halves to f2 s2 f3 s3, which keeps the
    // output in time order.
    store(to, xsimd::zip_lo(firsts, seconds));
    store(to + kLanes, xsimd::zip_hi(firsts, seconds));
}

// A filter's history followed by the new samples, so that its window slides without wrapping.
template <int Taps>
using Line = std::array<float, Taps / 2 + kMaxHalfBandRun>;

}  // namespace

template <int Taps>
void Upsampler<Taps>::process(std::span<const float> in, float* out) {
    constexpr int kHistory = Taps / 2;
    constexpr auto& fir = kFir<Taps, 2>;  // makes up for the zeros between the samples
    const int count = static_cast<int>(in.size());
    assert(count <= kMaxHalfBandRun);

    Line<Taps> line;
    std::ranges::copy(history_, line.begin());
    forEachVector(count, [&]<typename T>(int i) { store(&line[kHistory + i], load<T>(&in[i])); });
    // This also holds for runs shorter than the history: with 15 taps and 4 new samples, it keeps
    // the last 3 old ones and the 4 new.
    std::copy_n(&line[count], kHistory, history_.begin());

    forEachVector(count, [&]<typename T>(int i) {
        // With 15 taps the first output falls midway between line[i + 3] and line[i + 4], and the
        // second falls on line[i + 4] itself, where only the centre tap meets a sample that is not
        // zero.
        storePairs(out + 2 * i, sumSideTaps<T>(fir, &line[i]), load<T>(&line[i + kHistory / 2 + 1]) * fir.centre);
    });
}

template <int Taps>
void Upsampler<Taps>::skip(std::span<const float> in) {
    appendToHistory(history_, in);
}

template <int Taps, DecimateAt At>
void Decimator<Taps, At>::process(const float* in, std::span<float> out) {
    constexpr int kHistory = Taps / 2;
    constexpr auto& fir = kFir<Taps, 1>;
    const int count = static_cast<int>(out.size());
    assert(count <= kMaxHalfBandRun);

    Line<Taps> firsts, seconds;
    std::ranges::copy(firsts_, firsts.begin());
    std::ranges::copy(seconds_, seconds.begin());
    for (int i = 0; i < count; ++i) {
        firsts[kHistory + i] = in[2 * i];
        seconds[kHistory + i] = in[2 * i + 1];
    }
    std::copy_n(&firsts[count], kHistory, firsts_.begin());
    std::copy_n(&seconds[count], kHistory, seconds_.begin());

    // The centre must lie midway between the two middle side samples. With 15 taps, `First` puts
    // seconds[i + 3] between firsts[i + 3] and firsts[i + 4], while `Second` puts firsts[i + 4]
    // between seconds[i + 3] and seconds[i + 4].
    const float* sides = At == DecimateAt::First ? firsts.data() : seconds.data();
    const float* centres = At == DecimateAt::First ? &seconds[kHistory / 2] : &firsts[kHistory / 2 + 1];
    forEachVector(count, [&]<typename T>(int i) {
        store(&out[i], sumSideTaps<T>(fir, sides + i) + load<T>(centres + i) * fir.centre);
    });
}

// The member bodies live here, so another tap count needs its own line to link.
template class Upsampler<15>;
template class Upsampler<31>;
template class Decimator<15, DecimateAt::First>;
template class Decimator<15, DecimateAt::Second>;
template class Decimator<31, DecimateAt::First>;
template class Decimator<31, DecimateAt::Second>;

}  // namespace virela
