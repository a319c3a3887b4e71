#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vst3/Sdk.h"

namespace virela::vst3 {

// The tree in which hosts group the parameters. There are no program lists. Main thread only.
class Units : public Vst::IUnitInfo {
public:
    // The unit of a path such as "Filter/A", made with those above it when it is new.
    Vst::UnitID unitFor(std::string_view path);

    int32 PLUGIN_API getUnitCount() override { return static_cast<int32>(units_.size()); }
    tresult PLUGIN_API getUnitInfo(int32 index, Vst::UnitInfo& info) override;
    Vst::UnitID PLUGIN_API getSelectedUnit() override { return Vst::kRootUnitId; }
    tresult PLUGIN_API selectUnit(Vst::UnitID) override { return kResultFalse; }
    tresult PLUGIN_API getUnitByBus(Vst::MediaType, Vst::BusDirection, int32, int32, Vst::UnitID& unit) override {
        unit = Vst::kRootUnitId;
        return kResultOk;
    }

    int32 PLUGIN_API getProgramListCount() override { return 0; }
    tresult PLUGIN_API getProgramListInfo(int32, Vst::ProgramListInfo&) override { return kResultFalse; }
    tresult PLUGIN_API getProgramName(Vst::ProgramListID, int32, Vst::String128) override { return kResultFalse; }
    tresult PLUGIN_API getProgramInfo(Vst::ProgramListID, int32, Vst::CString, Vst::String128) override {
        return kResultFalse;
    }
    tresult PLUGIN_API hasProgramPitchNames(Vst::ProgramListID, int32) override { return kResultFalse; }
    tresult PLUGIN_API getProgramPitchName(Vst::ProgramListID, int32, int16, Vst::String128) override {
        return kResultFalse;
    }
    tresult PLUGIN_API setUnitProgramData(int32, int32, IBStream*) override { return kResultFalse; }

protected:
    ~Units() = default;

private:
    struct Unit {
        std::string name;
        Vst::UnitID parent;

        bool operator==(const Unit&) const = default;
    };

    std::vector<Unit> units_{{"Root", Vst::kNoParentUnitId}};  // a unit's id is its index
};

}  // namespace virela::vst3
