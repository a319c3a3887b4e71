#pragma once

namespace virela {

inline constexpr int kAnyChannel = -1;

// The one source of pitch. The engine's tuning stands behind it; voices ask it on the audio thread.
class KeyFrequencies {
public:
    // Finite and between 0.001 Hz and 1 GHz for any key.
    virtual double keyToFrequency(int key, int channel) const = 0;

protected:
    ~KeyFrequencies() = default;
};

}  // namespace virela
