#pragma once

#include <vector>

#include "vst3/Bridge.h"
#include "vst3/MidiStandIns.h"
#include "vst3/Units.h"

namespace virela::vst3 {

// The plug-in's parameter half: the instrument's parameters under their CLAP ids, then the stand-ins for MIDI
// controllers. It keeps no state of its own. Main thread only.
class Controller : public Vst::IEditController, public Vst::IMidiMapping, public Units {
public:
    explicit Controller(Bridge& bridge);

    // IEditController
    tresult PLUGIN_API setComponentState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override;
    tresult PLUGIN_API getParamValueByString(Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value) override;
    // The instrument's CLAP values already run from 0 to 1.
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID, Vst::ParamValue value) override { return value; }
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID, Vst::ParamValue value) override { return value; }
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID id) override;
    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override;
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler* handler) override;

    // IMidiMapping
    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16 channel, Vst::CtrlNumber controller,
                                                   Vst::ParamID& id) override;

protected:
    ~Controller() = default;

private:
    clap_param_info_t clapInfo(std::uint32_t index) const;
    Vst::UnitID unitOfChannel(int channel) { return unitFor("MIDI/Channel " + std::to_string(channel + 1)); }

    Bridge& bridge_;
    std::vector<double> standInValues_;
};

}  // namespace virela::vst3
