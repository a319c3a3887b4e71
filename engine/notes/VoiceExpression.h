#pragma once

#include "dsp/Block64.h"
#include "engine/notes/EventQueue.h"

namespace virela {

// The note router's record of one voice: it turns the voice's note events into a pitch block and a gate block.
class VoiceExpression {
public:
    const Block64& pitch() const { return pitch_; }  // in keys, with the stepped glide
    const Block64& gate() const { return gate_; }    // the velocity while the note is on, else 0
    int key() const { return key_; }                 // 0 when the record is free
    float noteTarget() const { return noteTarget_; }
    float gateValue() const { return gateValue_; }
    bool noGlide() const { return noGlide_; }  // the note began a legato phrase

    void setGlideLength(int samples);

    void noteOn(const EngineEvent& event, bool glide);
    // Closes the gate for one sample before the note, which the voice sees as a new note.
    void retrigger(const EngineEvent& event);
    void noteOff(int offset);
    // Writes the rest of the block, after its last event.
    void finishBlock();

    // Frees the record between two blocks. The pitch stays, for a voice that still rings.
    void close();
    void forgetPitch();

private:
    struct GlideRamp {
        float current = 0.0f;
        float slope = 0.0f;
        float lastTarget = 0.0f;
        int length = 1;
        int countdown = -1;  // negative at rest

        bool restsAt(float target) const { return countdown < 0 && target == lastTarget; }
        float next(float target);
    };

    void take(const EngineEvent& event);
    void fillUpTo(int end);

    Block64 pitch_, gate_;
    int filled_ = 0;
    int key_ = 0;
    float noteTarget_ = 0.0f;
    float gateValue_ = 0.0f;
    GlideRamp ramp_;
    int glideLength_ = 1;  // samples
    bool noGlide_ = false;
    bool hasPitch_ = false;  // to glide from
};

}  // namespace virela
