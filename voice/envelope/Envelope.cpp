/*
 * Finds the block's events once, then lets the chosen model render from them with the shared
 * timing. Stage and display are read afterwards, since they describe the block's end.
 */
#include "voice/envelope/Envelope.h"

#include "dsp/Math.h"

namespace virela {

void Envelope::renderEnvelopeBlock(Block64& out, EnvelopeModel model, const Block64& gate, const EnvelopeParams& params,
                                   int noteStart, float sampleRate) {
    const EnvelopeEvents events = timing_.scan(gate, params, noteStart);
    if (model == EnvelopeModel::Segments) {
        segments_.render(out, events, timing_, params, sampleRate);
        stage_ = segments_.stage();
        display_ = segments_.display(out.last());
    } else {
        onePole_.render(out, events, timing_, params, sampleRate);
        stage_ = onePole_.stage();
        display_ = onePole_.display(out.last(), params);
    }
    display_.level = clamp01(display_.level);
    // A one-pole release from above the sustain level reports negative progress.
    display_.progress = clamp01(display_.progress);
}

}  // namespace virela
