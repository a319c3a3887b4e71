#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Json.h"
#include "model/ScaleRecord.h"
#include "plugin/state/ExtraState.h"

// Tunings that travel inside a document rather than as a file.
namespace virela {

// Nothing without intervals, or when a number is not finite or the period not above zero. Labels may be missing.
std::optional<ScaleRecord> buildScaleRecord(std::string_view name, double period, std::span<const double> intervals,
                                            std::span<const std::string> labels);

// The "localTuning" object of the state JSON.
JsonPtr localTuningToJson(const ScaleRecord& scale, const TuningOrigin& origin);
std::optional<ScaleRecord> localTuningFromJson(const cJSON* object);
TuningOrigin localTuningOrigin(const cJSON* object);

}  // namespace virela
