#pragma once

#include <span>
#include <vector>

// Measurements of rendered audio.
namespace virela::test {

using Samples = std::span<const float>;

double decibels(double amplitude);  // -200 for silence
double cents(double hz, double referenceHz);

double rms(Samples signal);
double peak(Samples signal);
double largestStep(Samples signal);  // between neighbouring samples: a click shows here
bool allFinite(Samples signal);

// The level of a - b against the level of b, in dB.
double differenceDb(Samples a, Samples b);

// The amplitude of the sinusoid at exactly this frequency, measured through the same window as a Spectrum.
double amplitudeAt(Samples signal, double hz, double sampleRate);

// The amplitude spectrum through a window whose leakage stays below -92 dB beyond four bins. A sinusoid of amplitude 1
// reads 1.
class Spectrum {
public:
    Spectrum(Samples signal, double sampleRate);

    // The frequency of the strongest partial in the band, interpolated between bins; 0 for silence.
    double peakHz(double lowHz = 10.0, double highHz = 1e9) const;
    double peakAmplitude(double lowHz, double highHz) const;

    // The amplitude of the strongest partial that is no harmonic of the fundamental: aliasing shows here.
    double strongestBetweenHarmonics(double fundamentalHz, double highHz = 1e9) const;

    // The centre of gravity of the energy, a measure of brightness.
    double centroidHz() const;

private:
    std::size_t strongestBin(double lowHz, double highHz) const;

    std::vector<double> amplitudes_;
    double binHz_;
    double lobeHz_;  // half the width of one partial
};

}  // namespace virela::test
