#pragma once

#include <string>
#include <string_view>

#include "base/Json.h"
#include "model/GrooveData.h"
#include "model/LfoShape.h"
#include "model/LinePattern.h"

// The JSON forms of grooves, drawn LFO shapes and line patterns. Writing and reading gives a record back bit for bit.
namespace virela {

// An empty record is written as null.
std::string grooveToJson(const GrooveData& groove);
std::string lfoShapeToJson(const LfoShape& shape);
std::string lfoShapesToJson(const LfoShapeSet& shapes);
std::string linePatternToJson(const LinePattern& line);

// A missing or null node reads as the empty record. A refused one leaves the empty record too, and `error` names the
// key path of the fault.
bool grooveFromJson(const cJSON* node, GrooveData& out, std::string& error);
bool lfoShapeFromJson(const cJSON* node, LfoShape& out, std::string& error);
bool lfoShapesFromJson(const cJSON* node, LfoShapeSet& out, std::string& error);
bool linePatternFromJson(const cJSON* node, LinePattern& out, std::string& error);

}  // namespace virela
