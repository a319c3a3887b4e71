#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/Atomics.h"
#include "base/Mailbox.h"
#include "engine/tuning/CarrierBuilder.h"
#include "engine/tuning/KeyTuning.h"
#include "engine/tuning/TuningTables.h"
#include "model/UiFeed.h"
#include "platform/Folders.h"
#include "voice/BlockInputs.h"

namespace virela {

// Which of the tuning's tables a block's sound depends on. The others are left as they are.
struct TuningNeeds {
    bool ratioLock = false;
    std::array<bool, kFilterCount> filterLock{};
    bool pitchGrid = false;
    std::optional<float> carrierShape;  // 0..1
};

// The instrument's tuning and everything that follows from it. The main thread chooses the scale and picks degrees;
// the audio thread takes both over between blocks and builds the tables. Each thread reads its own copies.
class Tuning {
public:
    explicit Tuning(const std::string& mtsLibraryPath = platform::mtsLibraryPath()) : client_(mtsLibraryPath) {}

    // Main thread, under the plug-in's state mutex.
    void installScale(ScaleRecord scale);  // mends a count, map size or period that is out of range
    void clearTuning() { scale_.post(std::nullopt); }
    std::optional<ScaleRecord> copyTuning() const { return scale_.posted(); }
    TuningInfo getTuningInfo() const { return describe(isMtsConnected(), scale_.posted()); }
    void setRatioLockDegrees(std::span<const DegreePick> picks);
    std::span<const DegreePick> selectedDegrees() const { return selection_.posted().all(); }

    // Any thread.
    bool isMtsConnected() const { return client_.hasMaster(); }
    void requestRatioLockRefresh() { refreshRequest_.raise(); }

    // Audio thread.
    void feedTuningSysex(std::span<const std::uint8_t> message) { keys_.feedTuningSysex(message); }
    bool shouldFilterNote(int key, int channel) const;

    // Before the notes of each block. True when a change of the tuning itself has moved the ratios of the ratio lock.
    bool intake(const TuningNeeds& needs, TuningInputs& inputs);

    int degreeCount() const { return audioSelection_.count; }
    void fillFeed(FeedFrame& frame) const;

private:
    TuningInfo describe(bool hasMaster, const std::optional<ScaleRecord>& scale) const;
    void followKeys();
    bool refreshLockSet(const TuningNeeds& needs, bool requested);

    MtsClient client_;
    Mailbox<std::optional<ScaleRecord>> scale_;
    Mailbox<DegreeSelection> selection_;
    Mark refreshRequest_;

    KeyTuning keys_{client_};
    std::uint32_t followedGeneration_ = 0;
    DegreeSelection audioSelection_;
    TuningRatios ratios_;
    PitchSet pitchSet_;
    CarrierBuilder carrier_;

    RatioLockSet lockSet_;
    bool lockSetStale_ = false;
    bool hadFilterLock_ = false;
    std::uint32_t lockSetGeneration_ = 0;
    PitchGrid pitchGrid_ = buildPitchGrid(lockSet_);
};

}  // namespace virela
