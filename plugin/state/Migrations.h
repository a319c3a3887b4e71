#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/morph/MorphRules.h"
#include "model/PatchSlot.h"

// The corrections that make the data of earlier releases sound as it did.
namespace virela {

// Whether data of this blob version, with so many values, may use the retired envelope model.
bool hasLegacyEnvelope(std::uint32_t blobVersion, std::uint32_t valueCount);

// That model had no sustain and released at the decay's pace. A slot that does not use it stays as it is.
void applyLegacyEnvelopeFix(PatchSlot& slot);

// Both filters once had the same saturation.
void shareFilterSaturation(PatchSlot& slot);

// Every correction of a blob's own parameter values.
void migrateValues(ParamValues& values, std::uint32_t blobVersion, std::uint32_t valueCount);

// Moves the normalised snapshot values of parameters that have since become bipolar. Everything else in the text is
// kept to the byte.
std::string migrateStateJson(std::string_view text, std::uint32_t blobVersion);

// Before the sides had authority over the envelopes, the live values were what sounded.
void adoptLiveEnvelopeTiming(SidePair& sides, const ParamValues& live);

// A filter's lock is morphed only when both sides carry it; otherwise they take the live one.
void fillFilterLock(SidePair& sides, int filter, bool liveLock);

}  // namespace virela
