#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "dsp/Block64.h"
#include "model/KeyFrequencies.h"
#include "model/Limits.h"

namespace virela {

// Where pressure and slide can be sent, in the order of their target parameters.
enum class ExpressionTarget {
    None,
    Gate,
    CutoffA,
    CutoffB,
    Fold,
    Ratio,
    Fm,
    FoldBias,
    Feedback,
    Shape,
    FoldCharacter,
    Noise
};

inline constexpr int kExpressionTargetCount = static_cast<int>(ExpressionTarget::Noise) + 1;

// The expression of one note, which in expression mode is known by its virtual key.
struct NoteExpression {
    int channel = kAnyChannel;
    std::uint8_t noteCount = 0;  // tells the notes that use this virtual key apart
    float bend = 0.0f;           // semitones
    float slide = 0.0f;          // -1..1
    std::optional<float> pressure;
    bool usesMasterPressure = false;
};

// The expression of all notes. The engine's note input writes it and the voices read it, both on the audio thread.
struct ExpressionTable {
    bool enabled = false;
    std::uint32_t modeSwitches = 0;
    std::optional<float> masterPressure;
    std::array<NoteExpression, kKeyCount> notes{};  // by virtual key
};

struct ExpressionRoute {
    ExpressionTarget target = ExpressionTarget::None;
    float depth = 0.0f;
};

// The targets are the live parameter values; the depths are the voice's own, which a kit pad may override.
struct ExpressionRouting {
    ExpressionRoute pressure, slide;
};

// One moment of a voice's expression. A tail plays on with such a record.
struct FrozenExpression {
    float bend = 0.0f;
    std::array<float, kExpressionTargetCount> targets{};
    int channel = kAnyChannel;
};

// A voice's expression over one block. It is large, so keep one as scratch rather than making one per block.
struct ExpressionBlocks {
    bool active = false;  // when false there is no bend, no channel and no routed target
    int channel = kAnyChannel;
    Block64 bend;  // semitones or keys
    std::array<bool, kExpressionTargetCount> routed{};
    std::array<Block64, kExpressionTargetCount> targets;  // written only where routed
    float pressure = 0.0f, slide = 0.0f;                  // the sources of the modulation matrix

    // Null unless something is routed there.
    const Block64* find(ExpressionTarget target) const {
        const int index = static_cast<int>(target);
        return active && routed[index] ? &targets[index] : nullptr;
    }

    // Fills the blocks with constant values, or makes them inactive when there are none.
    void hold(const std::optional<FrozenExpression>& values);
};

// Lets one voice follow the expression of its note: smoothed while it plays, at once when it starts, and frozen when
// the note is gone. It outlives a reset of its voice. Audio thread only.
class ExpressionFollower {
public:
    // `key` is the key that the note router holds for the voice, 0 once released; `gateOpen` is the last sample of
    // the router's gate block.
    void buildExpressionBlocks(ExpressionBlocks& out, const ExpressionTable& table, const ExpressionRouting& routing,
                               int key, bool gateOpen, float sampleRate);

private:
    void noticeModeSwitch(const ExpressionTable& table);
    void follow(ExpressionBlocks& out, const ExpressionTable& table, const ExpressionRouting& routing, int key,
                float sampleRate);

    int lastKey_ = 0;  // 0 for none
    std::uint8_t lastNoteCount_ = 0;
    std::uint32_t modeSwitches_ = 0;
    bool frozen_ = false;
    FrozenExpression current_;
    float pressure_ = 0.0f;
    float slide_ = 0.0f;
};

}  // namespace virela
