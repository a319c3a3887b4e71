/*
 * Builds the tree of units from slash-separated paths and describes it to the host by index.
 */
#include "vst3/Units.h"

#include <algorithm>

#include "base/Split.h"
#include "vst3/Strings.h"

namespace virela::vst3 {

Vst::UnitID Units::unitFor(std::string_view path) {
    Vst::UnitID id = Vst::kRootUnitId;
    for (const std::string_view name : split(path, '/')) {
        if (name.empty()) continue;
        const Unit wanted{std::string(name), id};
        // A miss yields the end index, which the pushed unit then takes: from Root alone,
        // "Filter/A" makes Filter 1, then A 2 under it.
        id = static_cast<Vst::UnitID>(std::ranges::find(units_, wanted) - units_.begin());
        if (id == getUnitCount()) units_.push_back(wanted);
    }
    return id;
}

tresult Units::getUnitInfo(int32 index, Vst::UnitInfo& info) {
    if (index < 0 || index >= getUnitCount()) return kInvalidArgument;
    info = {.id = index, .parentUnitId = units_[index].parent, .programListId = Vst::kNoProgramListId};
    copyText(units_[index].name, info.name);
    return kResultOk;
}

}  // namespace virela::vst3
