/*
 * Measures audio both as samples (level, peak, steps, differences) and by frequency. The
 * constructor of Spectrum windows the signal, pads it with zeros, transforms it in place and keeps
 * the magnitudes of the lower half; the queries then read only those and the two widths in Hz
 * stored beside them. amplitudeAt sums one frequency directly through the same window, so its
 * readings compare with those of a Spectrum.
 */
#include "tests/support/Signal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

namespace virela::test {
namespace {

using Complex = std::complex<double>;
constexpr double kTurn = 2.0 * std::numbers::pi;

// Four-term Blackman-Harris, scaled so that a sinusoid reads as its amplitude.
double window(std::size_t i, std::size_t size) {
    // The half-sample offset makes the window symmetric: samples i and size - 1 - i get the same
    // weight.
    const double x = kTurn * (static_cast<double>(i) + 0.5) / static_cast<double>(size);
    const double shape = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    // 0.35875 is the mean of the shape, so the weights add up to 2. A real sinusoid has half its
    // amplitude at the positive frequency, and 2 * 0.5 reads as 1.
    return shape * 2.0 / (0.35875 * static_cast<double>(size));
}

// Transforms in place without scaling, as the window has already scaled. The size must be a power
// of two.
void fourierTransform(std::vector<Complex>& x) {
    const std::size_t size = x.size();
    // Counts in mirrored binary, with the carry running down from the top bit: for size 8,
    // reversed goes 4, 2, 6, 1, 5, 3, 7.
    for (std::size_t i = 1, reversed = 0; i < size; ++i) {
        std::size_t bit = size >> 1;
        for (; reversed & bit; bit >>= 1) reversed ^= bit;
        reversed ^= bit;
        // Each pair is met twice, so swapping only when i is the smaller keeps the second meeting
        // from undoing the first.
        if (i < reversed) std::swap(x[i], x[reversed]);
    }
    for (std::size_t half = 1; half < size; half *= 2) {
        for (std::size_t k = 0; k < half; ++k) {
            const Complex twiddle = std::polar(1.0, -0.5 * kTurn * static_cast<double>(k) / static_cast<double>(half));
            for (std::size_t i = k; i < size; i += 2 * half) {
                // Taken before x[i + half] is overwritten, since both results need it.
                const Complex odd = twiddle * x[i + half];
                x[i + half] = x[i] - odd;
                x[i] += odd;
            }
        }
    }
}

}  // namespace

// The floor of 1e-10 keeps the logarithm finite at zero.
double decibels(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-10)); }

double cents(double hz, double referenceHz) { return 1200.0 * std::log2(hz / referenceHz); }

double rms(Samples signal) {
    double energy = 0.0;
    for (const double sample : signal) energy += sample * sample;
    return signal.empty() ? 0.0 : std::sqrt(energy / static_cast<double>(signal.size()));
}

double peak(Samples signal) {
    double highest = 0.0;
    // A NaN compares false and leaves the maximum as it was; allFinite is the check that finds it.
    for (const double sample : signal) highest = std::max(highest, std::abs(sample));
    return highest;
}

double largestStep(Samples signal) {
    float largest = 0.0f;
    for (std::size_t i = 1; i < signal.size(); ++i) largest = std::max(largest, std::abs(signal[i] - signal[i - 1]));
    return largest;
}

bool allFinite(Samples signal) {
    return std::ranges::all_of(signal, [](float sample) { return std::isfinite(sample); });
}

double differenceDb(Samples a, Samples b) {
    // The shorter signal counts as continued by silence. With equal lengths, an a that is 1.1
    // times b gives -20 dB.
    std::vector<float> difference(std::max(a.size(), b.size()));
    std::ranges::copy(a, difference.begin());
    for (std::size_t i = 0; i < b.size(); ++i) difference[i] -= b[i];
    return decibels(rms(difference)) - decibels(rms(b));
}

double amplitudeAt(Samples signal, double hz, double sampleRate) {
    Complex sum;
    for (std::size_t i = 0; i < signal.size(); ++i)
        sum +=
            signal[i] * window(i, signal.size()) * std::polar(1.0, -kTurn * hz * static_cast<double>(i) / sampleRate);
    return std::abs(sum);
}

Spectrum::Spectrum(Samples signal, double sampleRate) {
    // 1000 samples give 4 * 1024 = 4096 bins. Even an empty signal gives four, so amplitudes_ has
    // at least three entries.
    std::vector<Complex> bins(4 * std::bit_ceil(signal.size()));  // padded, so that no partial falls between bins
    for (std::size_t i = 0; i < signal.size(); ++i) bins[i] = signal[i] * window(i, signal.size());
    fourierTransform(bins);
    // The input is real, so the upper half would only mirror these magnitudes.
    for (std::size_t i = 0; i <= bins.size() / 2; ++i) amplitudes_.push_back(std::abs(bins[i]));
    binHz_ = sampleRate / static_cast<double>(bins.size());
    // The main lobe reaches four unpadded bins to each side, and the extra half is margin: one
    // second of signal gives 4.5 Hz.
    lobeHz_ = 4.5 * sampleRate / static_cast<double>(signal.size());
}

std::size_t Spectrum::strongestBin(double lowHz, double highHz) const {
    const auto binOf = [&](double hz) {
        // Leaves out the first and last bins, so that peakHz can read a neighbour on both sides.
        // The default upper limit of 1e9 Hz lands on the last bin but one.
        return std::lround(std::clamp(hz / binHz_, 1.0, static_cast<double>(amplitudes_.size() - 2)));
    };
    const auto first = amplitudes_.begin();
    return static_cast<std::size_t>(std::max_element(first + binOf(lowHz), first + binOf(highHz) + 1) - first);
}

double Spectrum::peakHz(double lowHz, double highHz) const {
    const std::size_t bin = strongestBin(lowHz, highHz);
    const double below = decibels(amplitudes_[bin - 1]), at = decibels(amplitudes_[bin]);
    const double above = decibels(amplitudes_[bin + 1]);
    if (at <= decibels(0.0)) return 0.0;
    // The top of a parabola through the three levels: -6, 0 and -4 dB give 0.5 * -2 / -10 = 0.1
    // bin upwards. A maximum at the edge of the band may be no local peak, and then the bin's own
    // frequency stands.
    const double offset = at > below && at > above ? 0.5 * (below - above) / (below - 2.0 * at + above) : 0.0;
    return (static_cast<double>(bin) + offset) * binHz_;
}

double Spectrum::peakAmplitude(double lowHz, double highHz) const { return amplitudes_[strongestBin(lowHz, highHz)]; }

double Spectrum::strongestBetweenHarmonics(double fundamentalHz, double highHz) const {
    double strongest = 0.0;
    for (std::size_t bin = 0; bin < amplitudes_.size(); ++bin) {
        const double hz = static_cast<double>(bin) * binHz_;
        // The remainder is the signed distance to the nearest multiple: 1300 Hz against 440 Hz
        // gives -20. Zero is a multiple too, so the bins around 0 Hz are left out.
        if (hz <= highHz && std::abs(std::remainder(hz, fundamentalHz)) > lobeHz_)
            strongest = std::max(strongest, amplitudes_[bin]);
    }
    return strongest;
}

double Spectrum::centroidHz() const {
    double weighted = 0.0, total = 0.0;
    // Bin 0 would add nothing to the weighted sum but would enlarge the total, and so pull the
    // result down.
    for (std::size_t bin = 1; bin < amplitudes_.size(); ++bin) {
        const double energy = amplitudes_[bin] * amplitudes_[bin];
        weighted += energy * static_cast<double>(bin) * binHz_;
        total += energy;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

}  // namespace virela::test
