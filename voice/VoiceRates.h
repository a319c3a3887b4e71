#pragma once

#include <cmath>

#include "dsp/Block64.h"
#include "dsp/Math.h"

namespace virela {

// The sample rate, and the steps and coefficients that the voice stages derive from it alone.
struct VoiceRates {
    explicit VoiceRates(float rate = 48000.0f) : sampleRate(rate) {}

    float onePole(float seconds) const { return onePoleCoefficient(seconds, sampleRate); }

    // The step of a ramp from 0 to 1 that takes this many samples at 48 kHz, and as long at any other rate.
    float rampStep(float samplesAt48k) const { return 48000.0f / sampleRate / samplesAt48k; }

    float sampleRate;
    float invSampleRate = 1.0f / sampleRate;

    float padFilterLimit = onePole(0.018f);
    float octaveSlew = onePole(0.008f);
    float octaveSlewWithGlide = onePole(0.014f);
    float pitchOffset = onePole(0.0025f);
    float velocity = onePole(0.005f);
    float envelopeTimes = onePoleCoefficient(0.01f, sampleRate / kBlockSize);  // one step per block
    float matrix = onePole(0.01f);
    float cable = onePole(0.01f);
    float cutoffCable = onePole(0.003f);
    float envelopeModulation = onePole(0.003f);
    float ratioSnap = onePole(0.005f);

    float outputLowPass = std::tan(kPi * std::min(0.49f, 4000.0f / sampleRate));
    float outputShelf = onePole(1.0f / (kTwoPi * 10000.0f));
};

}  // namespace virela
