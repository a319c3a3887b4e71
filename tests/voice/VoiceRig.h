#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "tests/support/Signal.h"
#include "voice/VoiceBank.h"

namespace virela::test {

// Stands in for the engine around the first voice of a bank. Its sound starts as a plain sine that opens at once.
class VoiceRig : KeyFrequencies {
public:
    static constexpr float kRate = 48000.0f;

    ParamValues params = paramDefaults;
    BlockInputs inputs;
    ExpressionBlocks expression;
    RatioLockSet lockSet;
    Lfo sharedLfo;
    std::unique_ptr<VoiceBank> bank = std::make_unique<VoiceBank>(inputs);
    std::vector<float> tail;  // what the tails played during the last `render`

    VoiceRig() {
        params[kParamFMIndex] = 0.0;
        params[kParamFold] = params[kParamSustain] = 1.0;
        params[kParamCutoffA] = 20000.0;
        params[kParamAttack] = params[kParamRelease] = 0.002;
        inputs.applied = &params;
        inputs.play.segmentEnvelopes = true;
        inputs.tuning.keys = this;
        inputs.tuning.lockSet = &lockSet;
        inputs.tuning.pitchSet = &pitchSet_;
        inputs.tuning.pitchGrid = &pitchGrid_;
        inputs.tuning.carrierPartials = &partials_;
        inputs.tuning.ratios = &ratios_;
        for (LfoInputs& lfo : inputs.modulation.lfos) lfo.shared = &sharedLfo;
        bank->prepare(kRate);
    }

    // A scale of ten equal steps, heard while the tuning is active.
    double keyToFrequency(int key, int) const override { return 250.0 * std::exp2((key - 60) / 10.0); }

    void route(int slot, ModSource source, ModTarget target, double amount, double offset = 0.0) {
        const ModSlotParams ids = modSlotParams(slot);
        params[ids.source] = indexOf(source);
        params[ids.target] = indexOf(target);
        params[ids.amount] = amount;
        params[ids.offset] = offset;
    }

    // A pad that plays middle C from the key `36 + index`, and stores nothing else until it is told to.
    PatchSlot& addPad(int index) {
        inputs.kit.on = pads_[index].valid = true;
        inputs.kit.pads[index] = {.patch = &pads_[index], .rootKey = 60};
        return pads_[index];
    }

    // As from the note router, the gate opens after one closed sample and the pitch follows a sample later.
    void noteOn(float key, float velocity = 1.0f) {
        key_ = key;
        velocity_ = velocity;
        starts_ = true;
    }
    void noteOff() { velocity_ = 0.0f; }

    std::vector<float> render(double seconds) {
        std::vector<float> voice;
        tail.clear();
        while (static_cast<double>(voice.size()) < seconds * kRate) {
            Block64 gate = Block64::filled(velocity_), pitch = Block64::filled(key_), out, left, right;
            if (std::exchange(starts_, false)) {
                gate[0] = 0.0f;
                pitch[0] = pitch[1] = std::exchange(lastKey_, key_);
            }
            fillControls();
            bank->beginBlock();
            bank->renderVoice(0, {pitch, gate, key_, false, true}, expression, 0.0f, out);
            bank->renderTailVoices(left, right);
            voice.insert(voice.end(), out.begin(), out.end());
            tail.insert(tail.end(), left.begin(), left.end());
        }
        return voice;
    }

    double pitchHz() { return Spectrum(render(0.25), kRate).peakHz(); }
    const ModSlotDisplay& slot(int index) const { return bank->modDisplay(0).slots[index]; }

private:
    void fillControls() {
        ControlInputs& controls = inputs.controls;
        const auto hold = [&](BlockControl control, double value) {
            controls.blocks[control] = {Block64::filled(static_cast<float>(value)),
                                        {static_cast<float>(value), 0.002f}};
        };
        for (const Section section : kAll<Section>)
            hold(kSections[section].control, controls.modulated[section] = params[kSections[section].param]);
        for (const FilterSpec& filter : kFilters) hold(filter.resonance.control, params[filter.resonance.param]);
        inputs.modulation.routes = readModRoutes(VoiceParams(params));
    }

    PitchSet pitchSet_;
    PitchGrid pitchGrid_;
    CarrierPartials partials_;
    TuningRatios ratios_;
    std::vector<PatchSlot> pads_ = std::vector<PatchSlot>(kKitPadCount);
    float key_ = 0.0f, lastKey_ = 0.0f, velocity_ = 0.0f;
    bool starts_ = false;
};

inline void store(PatchSlot& pad, ParamId param, double value) {
    pad.present[param] = true;
    pad.value[param] = value;
}

}  // namespace virela::test
