#pragma once

#include "osc/FoldBank.h"
#include "osc/Wavefolder.h"
#include "voice/VoiceBlockContext.h"

namespace virela {

// The fold of one voice: before or after the filters, by the wavefolder or by the Scale model, and the click-free
// changes between all of these. Each block calls its two halves in order.
class FoldStage {
public:
    void prepare(float sampleRate) { scale_.setSampleRate(sampleRate); }
    void reset();

    // Works on the oscillator's output in place.
    void beforeFilters(const VoiceBlockContext& context, const FoldInputs& in, bool oscillatorSwitching, OscBlock& osc);
    void afterFilters(const FoldInputs& in, const OscBlock& osc, Block64& signal);

private:
    // A move to the other side of the filters takes these four blocks. The filters keep the sound of the old side for
    // a while after the move, so the silence lasts two blocks.
    enum class Move { None, FadeOut, Silence, Settle, FadeIn };

    void choosePlace(const VoiceBlockContext& context);
    void leaveScaleModel();
    void foldByEitherModel(const VoiceBlockContext& context, const FoldInputs& in, bool wantsScale, OscBlock& osc);
    void crossfadeModels(const VoiceBlockContext& context, const FoldInputs& in, bool wantsScale, OscBlock& osc);

    WavefolderState folder_;
    FoldBank scale_;
    float scaleMix_ = 0.0f;      // from the wavefolder at 0 to the Scale model at 1
    bool folderPrimed_ = false;  // it has run since the Scale model last played alone

    bool placed_ = false;  // until its first note the fold moves without a fade
    FoldPlace place_ = FoldPlace::BeforeFilters;
    Move move_ = Move::None;
};

}  // namespace virela
