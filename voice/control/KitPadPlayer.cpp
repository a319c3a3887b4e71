/*
 * Maps keys to kit pads and gives a voice its controls for the block. They start out as the
 * engine's shared, already smoothed values; where the pad stores a different value, a smoother
 * owned by the voice replaces the shared one. The output holds pointers, so unchanged controls
 * cost no copying, but the shared blocks must stay in place while the voice renders.
 */
#include "voice/control/KitPadPlayer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace virela {
namespace {

constexpr float kQuietLevel = 0.01f;

struct BlockOverride {
    BlockControl control;
    ParamId param;
    std::optional<Section> follows;  // the engine's modulation of this section moves the pad's value too
    bool isFilterSetting = false;    // which must not move fast enough to thump
};

constexpr BlockOverride kBlockOverrides[]{
    {BlockControl::Ratio, kParamRatio, Section::Ratio},
    {BlockControl::Fm, kParamFMIndex, Section::Fm},
    {BlockControl::Fold, kParamFold, Section::Fold},
    {BlockControl::FoldBias, kParamFoldBias, Section::FoldBias},
    {BlockControl::CutoffA, kParamCutoffA, Section::CutoffA, true},
    {BlockControl::CutoffB, kParamCutoffB, Section::CutoffB, true},
    {BlockControl::ResonanceA, kParamResonanceA, std::nullopt, true},
    {BlockControl::ResonanceB, kParamResonanceB, std::nullopt, true},
    {BlockControl::DriveA, kParamDriveA, std::nullopt},
    {BlockControl::DriveB, kParamDriveB, std::nullopt},
    {BlockControl::NoiseMix, kParamNoiseMix, Section::Noise},
};

struct ValueOverride {
    ValueControl control;
    ParamId param;
};

constexpr ValueOverride kValueOverrides[]{
    {ValueControl::KeyTrackA, kParamKeyTrackA},   {ValueControl::KeyTrackB, kParamKeyTrackB},
    {ValueControl::Env1CurveA, kParamEnv1CurveA}, {ValueControl::Env1CurveD, kParamEnv1CurveD},
    {ValueControl::Env1CurveR, kParamEnv1CurveR}, {ValueControl::Env1Curve, kParamEnv1CurveGlob},
    {ValueControl::Env2CurveA, kParamEnv2CurveA}, {ValueControl::Env2CurveD, kParamEnv2CurveD},
    {ValueControl::Env2CurveR, kParamEnv2CurveR},
};

double modulatedPadValue(const VoiceBlockContext& context, const BlockOverride& row) {
    const double own = context.params.voiceParamRead(row.param);
    if (!row.follows) return own;

    const BlockInputs& inputs = context.inputs;
    const double applied = (*inputs.applied)[row.param];
    const double modulated = inputs.controls.modulated[*row.follows];
    switch (*row.follows) {
        case Section::Ratio:
            // A locked ratio stays on the lock's ratios; one that the first lane sets is scaled like any other.
            if (inputs.tuning.locksRatio()) return modulated;
            [[fallthrough]];
        case Section::CutoffA:
        case Section::CutoffB: return safeRatio(own, applied, modulated);
        default: return own + (modulated - applied);
    }
}

// A pad's low-pass gate takes its settings unsmoothed.
void holdGateSettings(const VoiceParams& params, VoiceControls& out) {
    // Used for whatever pad is playing, even if it does not store these settings; the read then
    // falls back to the applied value.
    const auto hold = [&](BlockControl control, float value) {
        out.padBlocks[control].fill(value);
        out.blocks[control] = &out.padBlocks[control];
    };
    // This control is carried as a base-2 logarithm: 1024 becomes 10.
    hold(BlockControl::LpgTone, std::log2(params.voiceParamValue(kParamLpgTone)));
    hold(BlockControl::LpgResponse, params.voiceParamValue(kParamLpgResponse));
    hold(BlockControl::LpgRing, params.voiceParamValue(kParamLpgRing));
}

}  // namespace

int kitPadOfKey(const KitInputs& kit, float key) {
    // With a base key of 36, a key of 38.2 rounds to 38 and gives pad 2. A key below the base
    // gives a negative number and thus no pad, as does a pad whose patch is null or not valid.
    const int pad = saturateRound<std::int16_t>(key) - kit.baseKey;
    if (pad < 0 || pad >= kKitPadCount) return kNoPad;
    const PatchSlot* patch = kit.pads[pad].patch;
    return patch && patch->valid ? pad : kNoPad;
}

const PatchSlot* kitPadPatch(const KitInputs& kit, int pad) {
    return kit.on && pad != kNoPad ? kit.pads[pad].patch : nullptr;
}

float KitPadPlayer::keyOffset(const KitInputs& kit) const {
    // The distance from the key that triggers the pad to the pad's root. Pad 2 on a base key of 36
    // is played by key 38; with a root of 60 the offset is 22, so it sounds at 60.
    return kit.on && pad_ != kNoPad ? static_cast<float>(kit.pads[pad_].rootKey - pad_ - kit.baseKey) : 0.0f;
}

void KitPadPlayer::renderControls(const VoiceBlockContext& context, float level, VoiceControls& out) {
    const ControlInputs& shared = context.inputs.controls;
    // Everything is pointed at the shared values first, so the overrides below need to touch only
    // what differs.
    for (const BlockControl control : kAll<BlockControl>) out.blocks[control] = &shared.blocks[control].block;
    for (const ValueControl control : kAll<ValueControl>) out.values[control] = shared.values[control].value;
    if (!context.params.hasPad()) return;

    // A new pad's values are taken at once only if the voice is nearly silent. In a louder voice
    // they glide from the old ones, as a jump could be heard.
    const bool jump = pad_ != lastPad_ && level <= kQuietLevel;
    lastPad_ = pad_;
    overrideBlocks(context, jump, out);
    overrideValues(context, jump, out);
    holdGateSettings(context.params, out);
}

// A parameter that the engine had until now goes on from where the engine left it.
Smoother& KitPadPlayer::OwnSmoother::takeOver(const Smoother& shared, float target, bool jump) {
    // Copied again on every call, so the filter limit that overrideBlocks() may apply afterwards
    // starts from the engine's coefficient and not from an already limited one.
    smoother.coefficient = shared.coefficient;
    if (!inUse) smoother.value = shared.value;
    // Comes after the takeover, so that a jump wins over the engine's value.
    if (jump) smoother.value = target;
    inUse = true;
    return smoother;
}

void KitPadPlayer::overrideBlocks(const VoiceBlockContext& context, bool jump, VoiceControls& out) {
    for (const BlockOverride& row : kBlockOverrides) {
        OwnSmoother& own = blockSmoothers_[row.control];
        // A stored value equal to the applied one counts as no override. The smoother is then
        // released, and when next needed it sets out from the engine's value again.
        if (!context.params.padOverrides(row.param)) {
            own.inUse = false;
            continue;
        }
        // Limited after modulation, which can push the pad's value beyond the parameter's range.
        const auto target = static_cast<float>(clampToParamRange(row.param, modulatedPadValue(context, row)));
        Smoother& smoother = own.takeOver(context.inputs.controls.blocks[row.control].smoother, target, jump);
        // The smaller coefficient moves more slowly, so this can slow the engine's smoothing but
        // not speed it up.
        if (row.isFilterSetting) smoother.coefficient = std::min(smoother.coefficient, context.rates.padFilterLimit);

        Block64& block = out.padBlocks[row.control];
        if (row.control == BlockControl::NoiseMix)
            smoother.processSettling(block, target);
        else
            smoother.process(block, target);
        out.blocks[row.control] = &block;
    }
}

void KitPadPlayer::overrideValues(const VoiceBlockContext& context, bool jump, VoiceControls& out) {
    for (const auto& [control, param] : kValueOverrides) {
        OwnSmoother& own = valueSmoothers_[control];
        if (!context.params.padOverrides(param)) {
            own.inUse = false;
            continue;
        }
        // These controls take the pad's value without the engine's modulation, and yield one
        // number per block instead of a block of samples.
        const float target = context.params.voiceParamValue(param);
        out.values[control] = own.takeOver(context.inputs.controls.values[control], target, jump).processLast(target);
    }
}

}  // namespace virela
