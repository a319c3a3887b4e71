#pragma once

#include "base/EnumArray.h"
#include "dsp/Smoother.h"
#include "engine/master/Chorus.h"
#include "engine/master/Limiter.h"
#include "engine/master/Reverb.h"
#include "engine/master/ToneStages.h"
#include "model/Parameters.h"
#include "model/UiFeed.h"

namespace virela {

// Shapes, protects and measures the stereo output. Audio thread, but for `prepare`.
class MasterChain {
public:
    // Every smoother starts at its parameter's value.
    void prepare(double sampleRate, const ParamValues& applied);

    // Cuts the effects' tails.
    void reset();

    // False when the block was not finite. It is then silent and the chain starts afresh; the caller stops the voices.
    [[nodiscard]] bool process(Block64& left, Block64& right, const ParamValues& applied, const Block64& spread);

    const OutputMeters& meters() const { return meters_; }

private:
    enum class Control { Gain, Noise, PreDelay, Decay, Tone, Mix, EqLow, EqMid, EqHigh, Count };

    struct Smoothed {
        Block64 block;
        Smoother smoother;
        ParamId param;
    };

    const Block64& control(Control which) const { return controls_[which].block; }
    void addReverb(Block64& left, Block64& right);
    void measure(int channel, const Block64& signal);
    bool outputGuard(Block64& left, Block64& right);

    EnumArray<Control, Smoothed> controls_;
    Chorus chorus_;
    Reverb reverb_;
    ThreeBandEq eq_;
    NoiseFloor noiseFloor_;
    MonoBass monoBass_;
    HighPass20 highPass_;
    OutputSaturator saturator_;
    Limiter limiter_;

    OutputMeters meters_;
    float meterAttack_ = 1.0f, meterRelease_ = 1.0f;
};

}  // namespace virela
