/*
 * Merges two UI states: the members in `kViewKeys`, and on request those in `kPresetIdentityKeys`,
 * are carried from the current one into the loaded one.
 */
#include "plugin/undo/ViewSettings.h"

#include <span>

#include "base/Json.h"

namespace virela {
namespace {

// True when any of the members differed.
bool carryOver(std::span<const char* const> keys, const cJSON* from, cJSON* to) {
    bool differed = false;
    for (const char* key : keys) {
        const cJSON* kept = jsonMember(from, key);
        if (printJson(kept) == printJson(jsonMember(to, key))) continue;
        differed = true;
        // `kept` still belongs to the `from` tree, so `to` gets a copy. A member that `from` lacks
        // is removed from `to`.
        if (kept)
            setJsonMember(to, key, cJSON_Duplicate(kept, true));
        else
            cJSON_DeleteItemFromObject(to, key);
    }
    return differed;
}

}  // namespace

std::string keepViewSettings(const std::string& current, const std::string& loaded, bool keepPresetIdentity) {
    const JsonPtr from = parseJson(current);
    const JsonPtr to = parseJson(loaded);
    // Without an object there is nothing to merge into, so the loaded text goes back as it came.
    if (!cJSON_IsObject(to.get())) return loaded;

    const bool viewDiffered = carryOver(kViewKeys, from.get(), to.get());
    const bool presetDiffered = keepPresetIdentity && carryOver(kPresetIdentityKeys, from.get(), to.get());
    if (presetDiffered) setJsonMember(to.get(), "presetModified", cJSON_CreateTrue());
    return viewDiffered || presetDiffered ? printJson(to.get()) : loaded;
}

}  // namespace virela
