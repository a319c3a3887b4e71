/*
 * Answers pitch queries from a master or from a precomputed local table, which is rebuilt when the
 * scale or the tuning messages change. The generation counter goes up with each noticed change, so
 * users can tell when to derive their values again. pollMaster alone updates hasMaster_, which
 * decides between master and local answers, so a master goes unnoticed until it runs.
 */
#include "engine/tuning/KeyTuning.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Saturate.h"

namespace virela {
namespace {

constexpr int kKeysPerPoll = 16;
constexpr int kEqualTemperamentSize = 12;

// The result is finite and above zero, so ratioOf can divide by it.
double usableFrequency(double hertz) { return std::clamp(finiteOr(hertz, kReferenceHz), 0.001, 1e9); }

// Keys of a period beyond the scale's degrees repeat its first.
double scaleFrequency(const ScaleRecord& scale, int key) {
    const int steps = key - kReferenceKey;
    // Floor division keeps keys below the reference in order: with 12 keys per period, one key
    // down is degree 11 of the period below, not degree -1.
    const int degree = floorMod(steps, scale.mapSize);
    const double interval = degree < scale.count ? scale.interval[degree] : 1.0;
    return std::pow(scale.period, floorDiv(steps, scale.mapSize)) * interval * kReferenceHz;
}

}  // namespace

KeyTuning::KeyTuning(MtsClient& client) : client_(client) { refreshLocalTable(); }

void KeyTuning::setScale(const std::optional<ScaleRecord>& scale) {
    // Setting the same scale again leaves the generation alone, so nothing is derived anew.
    if (scale == scale_) return;
    scale_ = scale;
    refreshLocalTable();
    ++generation_;
}

void KeyTuning::feedTuningSysex(std::span<const std::uint8_t> message) {
    if (!client_.parseMidiData(message)) return;
    refreshLocalTable();
    ++generation_;
}

void KeyTuning::pollMaster() {
    const bool hasMaster = client_.hasMaster();
    // hasMaster_ has to change before the loop, because keyToFrequency chooses its source by it.
    const bool switched = std::exchange(hasMaster_, hasMaster) != hasMaster;
    bool changed = switched;
    // A new master is read in full at once, and after that a few keys per block in turn, so a
    // retuned key may be noticed some blocks late.
    const int keysToRead = !hasMaster ? 0 : switched ? kKeyCount : kKeysPerPoll;
    for (int i = 0; i < keysToRead; ++i) {
        const double hertz = keyToFrequency(pollCursor_, kAnyChannel);
        double& known = masterTable_[pollCursor_];
        // The tolerance is relative: at 440 Hz, differences up to 0.00000044 Hz are ignored.
        if (std::abs(hertz - known) > known * 1e-9) {
            known = hertz;
            changed = true;
        }
        pollCursor_ = (pollCursor_ + 1) % kKeyCount;
    }
    // exchange returns the old description, which is compared with the one just stored.
    if (hasMaster) changed |= std::exchange(masterScale_, describeMaster()) != masterScale_;
    if (changed) ++generation_;
}

KeyTuning::MasterScale KeyTuning::describeMaster() const {
    return {decltype(MasterScale::name)(client_.scaleName()), period(), client_.mapSize()};
}

double KeyTuning::keyToFrequency(int key, int channel) const {
    if (hasMaster_) return usableFrequency(client_.noteToFrequency(key, channel));
    // Keys outside the table are computed on demand.
    return key >= 0 && key < kKeyCount ? localTable_[key] : localFrequency(key);
}

double KeyTuning::ratioOf(int key, int channel) const {
    return keyToFrequency(key, channel) / keyToFrequency(kReferenceKey, channel);
}

double KeyTuning::localFrequency(int key) const {
    if (scale_) return usableFrequency(scaleFrequency(*scale_, key));
    if (client_.hasOwnTuning()) return usableFrequency(client_.ownFrequency(key));
    // Key 69 is 440 Hz, and 81, twelve keys up, is 880 Hz.
    return usableFrequency(440.0f * std::exp2((static_cast<float>(key) - 69.0f) / 12.0f));
}

void KeyTuning::refreshLocalTable() {
    for (int key = 0; key < kKeyCount; ++key) localTable_[key] = localFrequency(key);
}

int KeyTuning::scaleSize() const {
    const int size = hasMaster_ ? client_.mapSize() : scale_ ? scale_->mapSize : 0;
    // The result is always positive, as callers take remainders by it.
    return size > 0 ? size : kEqualTemperamentSize;
}

double KeyTuning::period() const {
    const double ratio = hasMaster_ ? client_.periodRatio() : scale_ ? scale_->period : 0.0;
    // A ratio that is not finite or not above 1 can't be a period, so the octave stands in.
    return std::isfinite(ratio) && ratio > 1.0 ? ratio : 2.0;
}

}  // namespace virela
