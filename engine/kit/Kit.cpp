/*
 * Holds each pad twice: edits go to the mailboxes in `mainPad_`, and `intake` collects them into
 * `audioPad_`, the audio thread's own copy. Changes to a pad pass through `editPad`, which ignores
 * an index out of range. Mode and base key are shared values read anew at each intake, and pad
 * triggers travel separately through a ring.
 */
#include "engine/kit/Kit.h"

#include <algorithm>

#include "base/Saturate.h"
#include "engine/morph/MorphRules.h"

namespace virela {
namespace {

constexpr float kMaxPadLevel = 4.0f;

constexpr bool isPad(int pad) { return pad >= 0 && pad < kKitPadCount; }
constexpr int validKey(int key) { return std::clamp(key, 0, kKeyCount - 1); }
// Replaces a value that is not finite first, since `std::clamp` would let NaN through.
float validLevel(float level) { return std::clamp(finiteOr(level, 1.0f), 0.0f, kMaxPadLevel); }
float validPan(float pan) { return std::clamp(finiteOr(pan, 0.0f), -1.0f, 1.0f); }

}  // namespace

Kit::Kit() { clear(); }

template <typename Change>
void Kit::editPad(int pad, Change change) {
    if (isPad(pad)) mainPad_[pad].edit(change);
}

void Kit::setKitBaseKey(int key) { kitBaseKey_.store(validKey(key)); }

void Kit::clear() {
    setAfxMode(false);
    // Must come before the pads, whose root keys are derived from it: with base key 36, pad 5 gets
    // 41.
    setKitBaseKey(kDefaultKitBaseKey);
    for (int pad = 0; pad < kKitPadCount; ++pad) clearKitPad(pad);
}

void Kit::clearKitPad(int pad) {
    editPad(pad, [&](KitPad& target) { target = {.slot = {}, .rootKey = validKey(kitBaseKey() + pad)}; });
}

void Kit::loadKitPad(int pad, const PatchSlot& slot, int rootKey) {
    // Keeps the pad's level and pan as last posted, whether or not the audio thread has collected
    // them.
    if (const KitPad* old = getKitPad(pad)) loadKitPadFull(pad, slot, rootKey, old->level, old->pan);
}

void Kit::loadKitPadFull(int pad, const PatchSlot& slot, int rootKey, float level, float pan) {
    const KitPad loaded{playableSlot(slot), validKey(rootKey), validLevel(level), validPan(pan)};
    editPad(pad, [&](KitPad& target) { target = loaded; });
}

void Kit::setKitPadNote(int pad, int rootKey) {
    editPad(pad, [&](KitPad& target) { target.rootKey = validKey(rootKey); });
}

void Kit::setKitPadLevel(int pad, float level) {
    editPad(pad, [&](KitPad& target) { target.level = validLevel(level); });
}

void Kit::setKitPadPan(int pad, float pan) {
    editPad(pad, [&](KitPad& target) { target.pan = validPan(pan); });
}

const KitPad* Kit::getKitPad(int pad) const { return isPad(pad) ? &mainPad_[pad].posted() : nullptr; }

void Kit::queuePadTrigger(int pad) {
    if (isPad(pad)) padRing_.push(pad);
}

void Kit::intake(KitInputs& inputs) {
    inputs.on = afxMode();
    inputs.baseKey = kitBaseKey();
    for (int i = 0; i < kKitPadCount; ++i) {
        KitPad& pad = audioPad_[i];
        // The inputs point into `audioPad_` rather than copy the patch, so this object must stay
        // in place while they are used. Entries without news are left alone, so the caller has to
        // keep `inputs` from block to block.
        if (mainPad_[i].collect(pad)) inputs.pads[i] = {&pad.slot, pad.rootKey, pad.level, pad.pan};
    }
}

}  // namespace virela
