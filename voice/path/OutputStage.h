#pragma once

#include "dsp/Block64.h"
#include "dsp/DcBlocker.h"
#include "voice/VoiceRates.h"

namespace virela {

// The colour of a voice's output amplifier: the lows saturate a little and unevenly, and the top is 2 dB down.
class OutputStage {
public:
    void process(const VoiceRates& rates, Block64& signal);

    // The summed magnitudes of its states, which tell whether it still sounds.
    float ringing() const;

private:
    void lowBand(float g, const Block64& in, Block64& out);
    void shelve(float step, Block64& signal);

    float band_ = 0.0f, low_ = 0.0f;
    DcBlocker dc_;
    float shelf_ = 0.0f;
};

}  // namespace virela
