/*
 * Converts a morph side between PatchSlot and JSON. Writing puts each present parameter down
 * twice, normalised under its key and as an exact plain copy, then adds lanes, locks and
 * generation. Reading takes the normalised values first, lets matching exact copies refine them,
 * fills the gaps with defaults and then reads the rest. Both entry points for reading limit the
 * size of the text and share readSide. Settings that a side does not carry are left out on writing
 * and come back as empty optionals.
 */
#include "plugin/state/SnapshotJson.h"

#include <algorithm>
#include <cmath>

#include "base/NumberText.h"
#include "base/Saturate.h"
#include "plugin/state/ExactJson.h"
#include "plugin/state/Migrations.h"
#include "plugin/state/StateJsonKeys.h"

namespace virela {
namespace {

constexpr std::size_t kMaxSnapshotTextBytes = 65536;
// 2^48 is 281474976710656, a thirty-second of 2^53, up to which a double holds every whole number.
constexpr std::uint64_t kMaxGeneration = std::uint64_t{1} << 48;

// One set of keys for a lane; the index in kLaneKeys is the lane's number, so the order of the
// rows matters to stored documents.
struct LaneKeys {
    const char *steps, *ties, *absDegrees, *rate, *runMode, *syncDiv, *delay, *delayMul;
};

constexpr std::array<LaneKeys, kMorphLaneCount> kLaneKeys{{
    {"__seq0_steps", "__seq0_ties", "__seq0_absdeg", "__seq0_rate", "__seq0_run", "__seq0_div", "__seq0_delay",
     "__seq0_delaymul"},
    {"__seq1_steps", "__seq1_ties", "__seq1_absdeg", "__seq1_rate", "__seq1_run", "__seq1_div", "__seq1_delay",
     "__seq1_delaymul"},
}};
constexpr const char* kTargetKey = "__seq1_target";
// Shares its beginning with the lane keys but is a key of its own, holding the generation.
constexpr const char* kGenerationKey = "__seq";
constexpr std::array<const char*, kFilterCount> kLockKeys{"__lockA", "__lockB"};

// A lane that is not present writes neither array, and the reader then finds no steps and leaves
// it not present. The clamp keeps the spans inside their arrays.
void writeLaneSteps(cJSON* object, ExactCopies& exact, const LaneKeys& keys, const PatchLane& lane) {
    if (!lane.present) return;
    const auto count = static_cast<std::size_t>(std::clamp(lane.stepCount, 0, kMaxLaneSteps));
    cJSON_AddItemToObject(object, keys.steps, exact.floatArrayToJson(keys.steps, std::span(lane.steps).first(count)));
    cJSON* ties = cJSON_AddArrayToObject(object, keys.ties);
    for (const bool tie : std::span(lane.ties).first(count)) cJSON_AddItemToArray(ties, cJSON_CreateNumber(tie));
}

// A missing key means that the side has no such setting, so nothing is written in its place. Rate
// and delay also get exact copies.
void writeLaneTiming(cJSON* object, ExactCopies& exact, const LaneKeys& keys, const PatchLane& lane) {
    if (lane.rate) cJSON_AddItemToObject(object, keys.rate, exact.number(keys.rate, *lane.rate));
    if (lane.runMode) cJSON_AddNumberToObject(object, keys.runMode, static_cast<int>(*lane.runMode));
    if (lane.syncDiv) cJSON_AddNumberToObject(object, keys.syncDiv, *lane.syncDiv);
    if (lane.delay) cJSON_AddItemToObject(object, keys.delay, exact.number(keys.delay, *lane.delay));
    if (lane.delayMul) cJSON_AddNumberToObject(object, keys.delayMul, *lane.delayMul);
}

// Unknown names and members that are not numbers are skipped, so the lane and lock keys in the
// same object do no harm here. If a key comes twice, the later value wins.
void readParams(const cJSON* object, PatchSlot& slot) {
    ParamValues normalized{};
    for (const cJSON* member : JsonItems(object)) {
        const int index = paramIndexByName(member->string);
        if (index < 0 || !cJSON_IsNumber(member)) continue;
        normalized[index] = member->valuedouble;
        slot.value[index] = paramToPlain(index, member->valuedouble);
        slot.present[index] = slot.valid = true;
    }

    // The second pass needs the normalised values of the first, whatever the order of members in
    // the document.
    const cJSON* copies = jsonMember(object, kExactKey);
    if (!cJSON_IsObject(copies)) return;
    for (const cJSON* member : JsonItems(copies)) {
        const int index = paramIndexByName(member->string);
        const std::optional<double> copy = parseNumber(jsonString(member).value_or(""));
        if (index < 0 || !slot.present[index] || !copy || clampToParamRange(index, *copy) != *copy) continue;
        // A copy counts only while it still matches its parameter. If the member was edited from
        // 0.5 to 0.6 and the copy still normalises to 0.5, the difference of 0.1 exceeds 1e-9 and
        // the edited value stays.
        if (std::abs(normalizeParamValue(index, *copy) - normalized[index]) <= 1e-9) slot.value[index] = *copy;
    }
}

void fillMissingParams(PatchSlot& slot) {
    // Has to run before the loop, which marks every parameter as present and so erases which ones
    // the document named.
    shareFilterSaturation(slot);
    for (int index = 0; index < kParamCount; ++index)
        if (!std::exchange(slot.present[index], true)) slot.value[index] = paramDefaults[index];
}

// A negative number stands for a setting that the side does not carry.
std::optional<int> readSetting(const cJSON* object, const char* key, int highest) {
    const cJSON* node = jsonMember(object, key);
    if (!jsonNumber(node) || jsonInteger(node) < 0) return std::nullopt;
    // Too high a number is lowered, not refused: with a highest value of 1, a 7 reads as 1, while
    // -1 reads as nothing.
    return std::min(jsonInteger(node), highest);
}

void readSnapshotLaneArrays(const cJSON* object, const LaneKeys& keys, PatchLane& lane) {
    const cJSON* steps = jsonMember(object, keys.steps);
    const cJSON* ties = jsonMember(object, keys.ties);
    // An empty or missing array gives a count of 0, and so a lane that is not present.
    lane.stepCount = cJSON_IsArray(steps) ? std::min(cJSON_GetArraySize(steps), kMaxLaneSteps) : 0;
    lane.present = lane.stepCount > 0;
    for (int step = 0; step < lane.stepCount; ++step) {
        // An unreadable step becomes 0.0 and keeps its place, so the ties still line up with their
        // steps.
        lane.steps[step] =
            static_cast<float>(std::clamp(readExactNumber(object, keys.steps, step).value_or(0.0), 0.0, 1.0));
        lane.ties[step] = cJSON_IsArray(ties) && jsonNumber(cJSON_GetArrayItem(ties, step)).value_or(0.0) != 0.0;
    }
}

// Read for a lane without steps too, since a side may carry timing alone.
void readSnapshotLaneExtras(const cJSON* object, const LaneKeys& keys, PatchLane& lane) {
    lane.absDegrees = jsonNumber(jsonMember(object, keys.absDegrees)).value_or(0.0) != 0.0;
    // An empty optional compares as less than any number, so this one test turns away both a
    // missing and a negative rate.
    if (const auto rate = readExactNumber(object, keys.rate); rate >= 0.0) lane.rate = static_cast<float>(*rate);
    if (const auto mode = readSetting(object, keys.runMode, kLaneRunModeCount - 1))
        lane.runMode = static_cast<LaneRunMode>(*mode);
    lane.syncDiv = readSetting(object, keys.syncDiv, kSyncDivisionCount - 1);
    if (const auto delay = readExactNumber(object, keys.delay); delay >= 0.0) lane.delay = static_cast<float>(*delay);
    // A negative multiplier is a real value here, unlike in readSetting, so it is clamped on both
    // sides.
    if (const auto multiplier = jsonNumber(jsonMember(object, keys.delayMul)))
        lane.delayMul = std::clamp(saturateRound(*multiplier), -kMaxLaneDelayMul, kMaxLaneDelayMul);
}

// The side's own key comes first, and the first readable one decides: a 0 there means unlocked,
// even if the other key says 1.
std::optional<bool> readFilterLock(const cJSON* object, int filter) {
    for (const char* key : {kLockKeys[filter], kFilterLockKeys[filter]})
        if (const std::optional<int> lock = readSetting(object, key, 1)) return *lock != 0;
    return std::nullopt;
}

// A side that names no parameter is not valid, but its lanes, locks and generation are read all the same.
PatchSlot readSide(const cJSON* object) {
    PatchSlot slot;
    if (!cJSON_IsObject(object)) return slot;
    readParams(object, slot);
    // Without this condition a side that names no parameter would be filled with defaults and
    // count them as present.
    if (slot.valid) fillMissingParams(slot);
    for (int lane = 0; lane < kMorphLaneCount; ++lane) {
        readSnapshotLaneArrays(object, kLaneKeys[lane], slot.lanes[lane]);
        readSnapshotLaneExtras(object, kLaneKeys[lane], slot.lanes[lane]);
    }
    slot.lane1Target = static_cast<LaneTarget>(readSetting(object, kTargetKey, kLaneTargetCount - 1).value_or(0));
    for (int filter = 0; filter < kFilterCount; ++filter) slot.filterLock[filter] = readFilterLock(object, filter);
    slot.generation = readGeneration(jsonMember(object, kGenerationKey)).value_or(0);
    return slot;
}

}  // namespace

double normalizeParamValue(int index, double plain) {
    // NaN has to be replaced before the clamp, which would pass it on. The round trip gives the
    // number as a document returns it, which the comparison in readParams relies on.
    return jsonRoundTrip(std::clamp(finiteOr(paramToNormalized(index, plain), 0.0), 0.0, 1.0));
}

JsonPtr snapshotToJson(const PatchSlot& slot) {
    JsonPtr document(cJSON_CreateObject());
    cJSON* object = document.get();
    ExactCopies exact;
    for (int index = 0; index < kParamCount; ++index) {
        if (!slot.present[index]) continue;
        cJSON_AddNumberToObject(object, paramKeys[index], normalizeParamValue(index, slot.value[index]));
        exact.add(paramKeys[index], slot.value[index]);
    }
    for (int lane = 0; lane < kMorphLaneCount; ++lane) writeLaneSteps(object, exact, kLaneKeys[lane], slot.lanes[lane]);
    cJSON_AddNumberToObject(object, kTargetKey, static_cast<int>(slot.lane1Target));
    // Written only when set, because the reader takes a missing key as false.
    for (int lane = 0; lane < kMorphLaneCount; ++lane)
        if (slot.lanes[lane].absDegrees) cJSON_AddNumberToObject(object, kLaneKeys[lane].absDegrees, 1);
    // An empty lock writes nothing and an unlocked one writes 0, so the two stay distinct.
    for (int filter = 0; filter < kFilterCount; ++filter)
        if (const auto& lock = slot.filterLock[filter]) cJSON_AddNumberToObject(object, kLockKeys[filter], *lock);
    for (int lane = 0; lane < kMorphLaneCount; ++lane)
        writeLaneTiming(object, exact, kLaneKeys[lane], slot.lanes[lane]);
    cJSON_AddNumberToObject(object, kGenerationKey, static_cast<double>(slot.generation));
    // Stands after the last value that adds a copy; one added later would not be covered by this
    // call.
    exact.attachTo(object);
    return document;
}

PatchSlot snapshotFromJson(const cJSON* object) {
    // The node is already parsed, so its size is measured by printing it again. 65536 bytes pass,
    // one more gives an empty slot.
    return printJson(object).size() <= kMaxSnapshotTextBytes ? readSide(object) : PatchSlot{};
}

std::optional<PageSnapshot> snapshotFromJsonText(std::string_view text) {
    // Tested before parsing, so an oversized text costs no parse.
    if (text.size() > kMaxSnapshotTextBytes) return std::nullopt;
    const JsonPtr document = parseJson(text);
    const PatchSlot slot = readSide(document.get());
    if (!slot.valid) return std::nullopt;
    // The slot holds generation 0 when the key is missing, so the flag is what tells that from a
    // stored 0.
    return PageSnapshot{slot, cJSON_IsNumber(jsonMember(document.get(), kGenerationKey)) != 0};
}

std::optional<std::uint64_t> readGeneration(const cJSON* node) {
    if (!cJSON_IsNumber(node) || node->valuedouble < 0.0) return std::nullopt;
    // The saturating cast comes first because converting a double beyond the integer's range is
    // undefined; 1e20 ends at 2^48.
    return std::min(saturateCast<std::uint64_t>(node->valuedouble), kMaxGeneration);
}

}  // namespace virela
