#pragma once

#include "dsp/Block64.h"
#include "dsp/Random.h"

namespace virela {

// The faint pink noise of an analog voice. It is louder for low and for hard notes.
class Hiss {
public:
    void add(int voiceIndex, float key, float velocity, Block64& signal);

private:
    Xorshift32 generator_;
    float slow_ = 0.0f, middle_ = 0.0f, fast_ = 0.0f;  // the three poles that tilt white noise to pink
};

}  // namespace virela
