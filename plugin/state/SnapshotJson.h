#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Json.h"
#include "model/PatchSlot.h"

// The text form of one morph side: normalised values by parameter key, and the lanes, filter locks and generation
// under keys that begin with "__".
namespace virela {

// A plain value as documents show it: 0..1, with six decimals.
double normalizeParamValue(int index, double plain);

JsonPtr snapshotToJson(const PatchSlot& slot);

// A side that names any parameter is complete: the others take their defaults. One that names none, or whose text
// is too long, is not `valid`; the lanes, locks and generation of one that names none are still read.
PatchSlot snapshotFromJson(const cJSON* object);

struct PageSnapshot {
    PatchSlot slot;
    bool hasGeneration = false;
};

// For a text from the page. Nothing when it is too long, is no JSON object or names no parameter.
std::optional<PageSnapshot> snapshotFromJsonText(std::string_view text);

// A generation as a document gives it; nothing unless it is a number of at least 0. It stops at a value that JSON
// still holds exactly and from which the counter can go on for ever.
std::optional<std::uint64_t> readGeneration(const cJSON* node);

}  // namespace virela
