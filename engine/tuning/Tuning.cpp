/*
 * Takes over the main thread's scale and picks between blocks and derives the tables that the
 * audio thread works from. The order in intake() matters: scale and master first, then the tables
 * that follow the keys, then the lock set, then the carrier, since later steps read what earlier
 * ones left. Generation counters pass changes on to followKeys() and to fillFeed(), which copies
 * only what is new.
 */
#include "engine/tuning/Tuning.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace virela {
namespace {

double usablePeriod(double ratio) { return std::isfinite(ratio) && ratio > 1.0 ? ratio : 2.0; }

// A master only tells frequencies, so its scale is read off the keys above the reference.
std::optional<ScaleRecord> scaleOfMaster(const MtsClient& client) {
    const double referenceHz = client.noteToFrequency(kReferenceKey, kAnyChannel);
    if (!std::isfinite(referenceHz) || referenceHz <= 0.0) return std::nullopt;

    ScaleRecord scale{.period = usablePeriod(client.periodRatio())};
    scale.name = client.scaleName();
    const int mapSize = client.mapSize();
    if (mapSize > 0) scale.mapSize = mapSize;
    for (const int limit = mapSize > 0 ? std::min(mapSize, kMaxScaleDegrees) : kMaxScaleDegrees; scale.count < limit;) {
        const double ratio = client.noteToFrequency(kReferenceKey + scale.count, kAnyChannel) / referenceHz;
        // Written as a negation so that a NaN ends the loop too. The margin catches a key that
        // rounding puts just under the period, such as 1.9999999 for 2.
        if (scale.count > 0 && !(ratio < scale.period - 1e-6)) break;
        scale.interval[scale.count++] = ratio;
    }
    return scale;
}

SelectedRatios selectedRatiosOf(const RatioLockSet& set) {
    SelectedRatios selected{.ratio = set.ratios, .count = set.count};
    for (int i = 0; i < set.count; ++i) selected.cents[i] = 1200.0 * std::log2(set.ratios[i]);
    if (set.count > 0) selected.period = set.period;
    return selected;
}

}  // namespace

void Tuning::installScale(ScaleRecord scale) {
    scale.count = std::clamp(scale.count, 1, kMaxScaleDegrees);
    // Needs the mended count, which stands in for a missing map size.
    scale.mapSize = scale.mapSize < 1 ? scale.count : std::min(scale.mapSize, kMaxScaleDegrees);
    scale.period = usablePeriod(scale.period);
    scale.interval[0] = 1.0;
    scale_.post(scale);
}

void Tuning::setRatioLockDegrees(std::span<const DegreePick> picks) {
    DegreeSelection selection{.count = static_cast<int>(std::min<std::size_t>(picks.size(), kMaxLockRatios))};
    std::copy_n(picks.begin(), selection.count, selection.picks.begin());
    selection_.post(selection);
}

bool Tuning::shouldFilterNote(int key, int channel) const {
    return client_.hasMaster() && client_.shouldFilterNote(key, channel);
}

bool Tuning::intake(const TuningNeeds& needs, TuningInputs& inputs) {
    scale_.collectWith([this](const std::optional<ScaleRecord>& scale) { keys_.setScale(scale); });
    keys_.pollMaster();
    // Compared after both sources have been read, so that a change from either is followed in this
    // same block.
    if (keys_.generation() != followedGeneration_) followKeys();

    const bool picked = selection_.collect(audioSelection_);
    if (picked) carrier_.invalidate();
    // take() stands first, because after a true picked it would be skipped, and the request would
    // rebuild the set again in the next block.
    const bool retuned = refreshLockSet(needs, refreshRequest_.take() || picked);
    if (needs.carrierShape) carrier_.updateCarrierShape(keys_, audioSelection_, *needs.carrierShape);

    // The pointers lead into this object, so the next intake() can change what they show.
    inputs = {.active = keys_.isActive(),
              .scaleSize = keys_.scaleSize(),
              .ratioLocked = needs.ratioLock,
              .filterLock = needs.filterLock,
              .keys = &keys_,
              .lockSet = &lockSet_,
              .pitchSet = &pitchSet_,
              .pitchGrid = &pitchGrid_,
              .carrierPartials = &carrier_.partials(),
              .ratios = &ratios_};
    return retuned && needs.ratioLock;
}

void Tuning::followKeys() {
    followedGeneration_ = keys_.generation();
    ratios_ = buildTuningRatios(keys_);
    pitchSet_ = buildPitchSet(keys_);
    carrier_.invalidate();
    lockSetStale_ = true;
}

// True when the set was rebuilt only because the tuning changed.
bool Tuning::refreshLockSet(const TuningNeeds& needs, bool requested) {
    const bool filterLock = needs.filterLock[0] || needs.filterLock[1];
    // Switching a filter lock on counts as a request, once: the exchange remembers the state for
    // the next block.
    requested |= !std::exchange(hadFilterLock_, filterLock) && filterLock;
    const bool inUse = needs.ratioLock || filterLock || needs.pitchGrid;
    // A stale set that nothing uses waits until it is needed, except that an inactive tuning
    // empties it at once.
    if (!requested && !(lockSetStale_ && (inUse || !keys_.isActive()))) return false;

    lockSet_ = buildRatioLockSet(keys_, audioSelection_);
    pitchGrid_ = buildPitchGrid(lockSet_);
    lockSetStale_ = false;
    ++lockSetGeneration_;
    return !requested;
}

TuningInfo Tuning::describe(bool hasMaster, const std::optional<ScaleRecord>& scale) const {
    // A master whose reference frequency is unusable gives no scale, and the local one is
    // described instead.
    if (const auto master = hasMaster ? scaleOfMaster(client_) : std::nullopt) return {*master, TuningSource::Master};
    return scale ? TuningInfo{*scale, TuningSource::Local} : TuningInfo{};
}

void Tuning::fillFeed(FeedFrame& frame) const {
    frame.mtsConnected = keys_.hasMaster();
    // The exchange puts the new generation in the frame and compares the old one, so an unchanged
    // tuning is not described again.
    if (std::exchange(frame.tuningGeneration, keys_.generation()) != keys_.generation())
        frame.tuning = describe(keys_.hasMaster(), keys_.scale());
    if (std::exchange(frame.selectedRatiosGeneration, lockSetGeneration_) != lockSetGeneration_)
        frame.selectedRatios = selectedRatiosOf(lockSet_);
}

}  // namespace virela
