#pragma once

#include <array>

#include "engine/EngineFlags.h"
#include "engine/morph/Morph.h"
#include "engine/motion/Transport.h"
#include "model/LfoShape.h"
#include "model/UiFeed.h"
#include "voice/BlockInputs.h"
#include "voice/lfo/Lfo.h"

namespace virela {

// What the keyboard did since the last block.
struct NoteCues {
    bool noteStarted = false;
    bool firstKey = false;  // it began a phrase
};

// The two LFOs that all voices share, and the settings by which a voice runs copies of its own. Audio thread.
class GlobalLfos {
public:
    explicit GlobalLfos(std::array<LfoInputs, kLfoCount>& outputs);

    void prepare(float sampleRate);
    void run(const BlockTime& time, NoteCues cues, const Morph& morph, const LfoShapeSet& shapes);

    void fillFeed(FeedFrame& frame) const;

private:
    struct Knobs;

    void restartOnCues(Lfo& lfo, const Knobs& knobs, const BlockTime& time, NoteCues cues);
    void tick(Lfo& lfo, const Knobs& knobs, const BlockTime& time);
    void runSecond(const Knobs& knobs, const BlockTime& time, const ParamValues& applied);
    void bendSecond(float amount);
    void publish(int index, const Knobs& knobs);

    std::array<LfoInputs, kLfoCount>& outputs_;
    std::array<Lfo, kLfoCount> lfos_;
    float sampleRate_ = 44100.0f;
    bool paired_ = false;  // the second follows the first at a fixed ratio
    float pairPosition_ = -1.0f;
    float bend_ = 0.0f;
    float bendCoefficient_ = 1.0f;
};

}  // namespace virela
