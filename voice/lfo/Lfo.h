#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "model/LfoShape.h"
#include "model/Limits.h"
#include "voice/lfo/LfoPatterns.h"
#include "voice/lfo/LfoRate.h"

namespace virela {

struct LfoSettings {
    LfoPattern pattern = LfoPattern::Bloom;
    float slew = 0.0f;         // 0..1
    float phaseOffset = 0.0f;  // cycles
    float delaySeconds = 0.0f;
    float attackSeconds = 0.0f;
};

// What the two snapshot sides play. While neither has a drawn shape, the pattern of the settings plays instead.
struct LfoSideShapes {
    struct Side {
        const LfoShape* shape = nullptr;  // null for the pattern; otherwise it outlives the LFO and has points
        LfoPattern pattern = LfoPattern::Bloom;
    };

    std::array<Side, kSideCount> sides{};
    float morph = 0.0f;  // 0 is side A, 1 is side B

    bool anyDrawn() const { return sides[kSideA].shape != nullptr || sides[kSideB].shape != nullptr; }
};

// A low-frequency oscillator that gives one value of 0..1 per block. A plain value: voices start from a copy of the
// engine's, and tails from a copy of their voice's. Audio thread only.
class Lfo {
public:
    // Each advances by one block and returns its value.
    float tick(float rateHz, const LfoSettings& settings, float sampleRate);
    // With a song position the phase follows the song; without one, when the transport stands, it runs at the tempo.
    float tickSynced(const LfoSync& sync, std::optional<double> songBeats, const LfoSettings& settings,
                     float sampleRate);

    // Goes to a phase, and starts the cycle count and the delay anew.
    void restart(float phase = 0.0f);
    void restartDelay() { delayClock_ = 0.0f; }
    void restartFade() { fadeTrigger_ = true; }

    // Glides from the last output to the new values over 10 ms. Does nothing when there is no last output.
    void startResetCrossfade(float sampleRate);
    void cancelResetCrossfade() { crossfade_.left = 0; }
    // The next fade-in then starts from the first new value.
    void forgetOutput() { hasOutput_ = false; }
    // Gives the Scatter pattern fresh points.
    void reseed(std::uint32_t seed) { patterns_ = LfoPatterns(seed); }

    // While a phase is given, `tick` takes it instead of advancing.
    void follow(std::optional<float> phase) { followPhase_ = phase; }
    void setPhaseBend(float cycles) { phaseBend_ = cycles; }
    void setShapes(const LfoSideShapes& shapes) { shapes_ = shapes; }

    float phase() const { return phase_; }
    int cycles() const { return cycles_; }  // modulo 60, which every link ratio divides
    float output() const { return output_; }
    float phaseBend() const { return phaseBend_; }
    const LfoSideShapes& shapes() const { return shapes_; }

private:
    struct FadeIn {
        float from = 0.0f;
        float elapsed = 0.0f;  // seconds
        float length = 0.0f;

        bool running() const { return length > elapsed; }
        float scale(float value) const { return from + (value - from) * elapsed / length; }
    };

    struct Crossfade {
        float from = 0.0f;
        int left = 0;  // blocks
        int length = 0;
    };

    bool holdDuringDelay(const LfoSettings& settings, float sampleRate);
    void advance(float rateHz, const LfoSettings& settings, float sampleRate);
    void moveTo(double position);
    float finishTick(float rateHz, const LfoSettings& settings, bool synced, float sampleRate);
    float shapeValue(const LfoSettings& settings, bool synced);
    float sideValue(const LfoSideShapes::Side& side, float phase, bool synced);
    float applyAttackAndReset(float value, float attackSeconds, float sampleRate);
    float emit(float value);

    float phase_ = 0.0f;
    int cycles_ = 0;
    std::optional<float> followPhase_;
    float phaseBend_ = 0.0f;

    LfoPatterns patterns_;
    LfoSideShapes shapes_;
    float shaped_ = 0.0f;  // the slew's memory

    float delayClock_ = 0.0f;  // seconds
    bool inDelay_ = false;
    bool fadeTrigger_ = false;
    FadeIn fade_;
    Crossfade crossfade_;
    float output_ = 0.0f;
    bool hasOutput_ = false;
};

}  // namespace virela
