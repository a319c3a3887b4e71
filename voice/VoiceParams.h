#pragma once

#include "base/Saturate.h"
#include "model/Parameters.h"
#include "model/PatchSlot.h"

namespace virela {

// The parameters as one voice sees them: what its kit pad stores wins over the engine's applied values.
class VoiceParams {
public:
    explicit VoiceParams(const ParamValues& applied, const PatchSlot* pad = nullptr) : applied_(&applied), pad_(pad) {}

    bool hasPad() const { return pad_ != nullptr; }
    bool padStores(int param) const { return pad_ && pad_->present[param]; }
    bool padOverrides(int param) const { return padStores(param) && pad_->value[param] != (*applied_)[param]; }

    double voiceParamRead(int param) const { return padStores(param) ? pad_->value[param] : (*applied_)[param]; }

    // With an offset added, and kept within the parameter's range.
    float voiceParamValue(int param, float offset = 0.0f) const {
        return static_cast<float>(clampToParamRange(param, voiceParamRead(param) + offset));
    }

    bool isOn(int param) const { return voiceParamRead(param) > 0.5; }

    template <typename Choice>
    Choice choice(int param, Choice last) const {
        return nearestChoice(voiceParamRead(param), last);
    }

private:
    const ParamValues* applied_;
    const PatchSlot* pad_;
};

}  // namespace virela
