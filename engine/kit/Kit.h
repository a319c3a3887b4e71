#pragma once

#include <array>
#include <optional>

#include "base/Atomics.h"
#include "base/Mailbox.h"
#include "base/Ring.h"
#include "model/PatchSlot.h"
#include "voice/BlockInputs.h"

namespace virela {

inline constexpr int kDefaultKitBaseKey = 36;

struct KitPad {
    PatchSlot slot;   // valid when the pad is loaded
    int rootKey = 0;  // the key at whose pitch it sounds
    float level = 1.0f;
    float pan = 0.0f;
};

// In kit mode, 24 neighbouring keys each play a patch of their own.
class Kit {
public:
    Kit();

    // Any thread.
    bool afxMode() const { return afxMode_.load(); }
    void setAfxMode(bool on) { afxMode_.store(on); }
    int kitBaseKey() const { return kitBaseKey_.load(); }
    void setKitBaseKey(int key);

    // Main thread, under the plug-in's state mutex. Values are clamped, and a pad that does not exist is ignored.
    void clear();  // leaves kit mode, restores the base key and empties every pad
    void clearKitPad(int pad);
    void loadKitPad(int pad, const PatchSlot& slot, int rootKey);
    void loadKitPadFull(int pad, const PatchSlot& slot, int rootKey, float level, float pan);
    void setKitPadNote(int pad, int rootKey);
    void setKitPadLevel(int pad, float level);
    void setKitPadPan(int pad, float pan);
    const KitPad* getKitPad(int pad) const;  // null for a pad that does not exist

    // Main thread: asks to hear a pad. Dropped when too many are waiting.
    void queuePadTrigger(int pad);

    // Audio thread.
    void intake(KitInputs& inputs);
    std::optional<int> takePadTrigger() { return padRing_.pop(); }

private:
    template <typename Change>
    void editPad(int pad, Change change);

    Shared<bool> afxMode_;
    Shared<int> kitBaseKey_{kDefaultKitBaseKey};
    std::array<Mailbox<KitPad>, kKitPadCount> mainPad_;
    std::array<KitPad, kKitPadCount> audioPad_;
    Ring<int, 16> padRing_;
};

}  // namespace virela
