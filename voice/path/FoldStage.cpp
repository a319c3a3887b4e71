/*
 * Folds the voice's sound on one side of the filters and hides the changes of side and of model.
 * The first half of a block settles the place and folds there if it lies before the filters; the
 * second half folds if it lies after them, then advances a running move by one step. The two
 * models share one mix value, which selects either alone or a crossfade of both. A change of side
 * always ends with the plain wavefolder state cleared.
 */
#include "voice/path/FoldStage.h"

#include "dsp/BlockMath.h"
#include "voice/path/Fades.h"

namespace virela {
namespace {

constexpr int kScaleFoldType = 3;
constexpr float kModelCrossfadeStep = 1.0f / 256.0f;

FoldPlace wantedPlace(const VoiceParams& params) {
    return params.isOn(kParamFoldPlace) ? FoldPlace::AfterFilters : FoldPlace::BeforeFilters;
}

}  // namespace

void FoldStage::reset() {
    folder_ = {};
    scale_.reset();
    leaveScaleModel();
    placed_ = false;
    move_ = Move::None;
}

void FoldStage::beforeFilters(const VoiceBlockContext& context, const FoldInputs& in, bool oscillatorSwitching,
                              OscBlock& osc) {
    choosePlace(context);
    // The Scale model works only before the filters and at single rate, so elsewhere its mix drops
    // to 0 at once, without a crossfade.
    if (place_ == FoldPlace::AfterFilters || !osc.singleRate) leaveScaleModel();
    if (place_ == FoldPlace::AfterFilters) return;

    // The Scale model knows the spectrum of a folded sine and of nothing else.
    const bool wantsScale = context.params.choice(kParamFoldType, kScaleFoldType) == kScaleFoldType && osc.plainSine &&
                            !in.modulator && !oscillatorSwitching;
    foldByEitherModel(context, in, wantsScale, osc);
}

void FoldStage::afterFilters(const FoldInputs& in, const OscBlock& osc, Block64& signal) {
    if (place_ == FoldPlace::AfterFilters) renderWavefolder(folder_, in, osc, place_, signal);

    switch (move_) {
        case Move::None: break;
        case Move::FadeOut:
            signal *= blockFade(1.0f, 0.0f);
            folder_ = {};
            // The place flips only after this block has been folded and faded on the old side. The
            // next block's first half then finds the new one.
            place_ = place_ == FoldPlace::BeforeFilters ? FoldPlace::AfterFilters : FoldPlace::BeforeFilters;
            move_ = Move::Silence;
            break;
        case Move::Silence:
            signal.clear();
            move_ = Move::Settle;
            break;
        case Move::Settle:
            signal.clear();
            move_ = Move::FadeIn;
            break;
        case Move::FadeIn:
            signal *= blockFade(0.0f, 1.0f);
            move_ = Move::None;
            break;
    }
}

void FoldStage::choosePlace(const VoiceBlockContext& context) {
    const FoldPlace wanted = wantedPlace(context.params);
    // A starting note takes the wanted place directly. Within a note a new move waits until the
    // last one has finished, and a tail stays where it is.
    if (!placed_ || context.note.starts())
        place_ = wanted;
    else if (place_ != wanted && move_ == Move::None && !context.isTail())
        move_ = Move::FadeOut;
    placed_ = placed_ || context.note.starts();
}

void FoldStage::leaveScaleModel() {
    scale_.forgetPhases();
    scaleMix_ = 0.0f;
    folderPrimed_ = false;
}

// Whichever model rests is kept informed, so that it can take over without a gap.
void FoldStage::foldByEitherModel(const VoiceBlockContext& context, const FoldInputs& in, bool wantsScale,
                                  OscBlock& osc) {
    const bool folderAlone = scaleMix_ == 0.0f;
    if (folderAlone && !wantsScale) {
        renderWavefolder(folder_, in, osc, place_, osc.output);
        if (osc.singleRate) scale_.followPhases(osc);
    } else if (wantsScale && (scaleMix_ == 1.0f || (folderAlone && context.note.fromSilence))) {
        // The folder is fed before the Scale model is handed `osc.output` to write its result
        // into.
        feedWavefolder(folder_, osc);
        scale_.renderScaleFold(in, osc, *context.inputs.tuning.pitchSet, folderAlone, osc.output);
        scaleMix_ = 1.0f;
        folderPrimed_ = false;
    } else {
        crossfadeModels(context, in, wantsScale, osc);
    }
}

void FoldStage::crossfadeModels(const VoiceBlockContext& context, const FoldInputs& in, bool wantsScale,
                                OscBlock& osc) {
    // Both models need the unfolded input, so the folder works on a copy before the Scale model
    // overwrites the original.
    Block64 folded = osc.output;
    renderWavefolder(folder_, in, osc, place_, folded);
    scale_.renderScaleFold(in, osc, *context.inputs.tuning.pitchSet, scaleMix_ == 0.0f, osc.output);

    // The folder's filters stood still meanwhile, so its first block is not fit to be heard.
    if (scaleMix_ == 1.0f && !folderPrimed_) {
        // This block stays wholly with the Scale model and leaves the mix at 1, so the fade
        // towards the folder begins one block later.
        folderPrimed_ = true;
        return;
    }

    Block64 mix;
    // The mix moves by kBlockSize / 256 per block, so a full crossfade takes 256 samples. If the
    // wish turns round midway, it runs back from the value reached.
    fillRamp(mix, scaleMix_, scaleMix_ + (wantsScale ? kBlockSize : -kBlockSize) * kModelCrossfadeStep);
    clampBlock(mix, 0.0f, 1.0f);
    // Stored before the cosine shaping, so that the next block continues the straight ramp. The
    // clamp lets it land on exactly 0 or 1, which the equality tests on `scaleMix_` need.
    scaleMix_ = mix.last();
    if (scaleMix_ == 0.0f) folderPrimed_ = false;
    raisedCosineBlock(mix);
    for (int i = 0; i < kBlockSize; ++i) osc.output[i] = blend(folded[i], osc.output[i], mix[i]);
}

}  // namespace virela
