/*
 * Holds the line pattern and the groove for the main thread under one mutex, and passes them
 * through mailboxes to copies that the audio thread refreshes without that mutex.
 */
#include "engine/PatternStore.h"

#include "base/Saturate.h"

namespace virela {

LinePattern PatternStore::getLineState() const {
    const std::scoped_lock lock(mutex_);
    return line_.posted();
}

void PatternStore::setLineState(const LinePattern& pattern) {
    const std::scoped_lock lock(mutex_);
    line_.post(pattern);
}

void PatternStore::lineRoll(std::uint32_t seed) { setLineState(generateLine(seed)); }

void PatternStore::lineStep(std::uint32_t seed) {
    LinePattern pattern = generateLine(seed);
    // Both calls lock the mutex themselves, so it must not be held here. Without an old pattern
    // the generated cells stay.
    if (const LinePattern old = getLineState(); old.exists()) pattern.cells = old.cells;
    setLineState(pattern);
}

LinePattern PatternStore::generateLine(std::uint32_t seed) const {
    // The density counts at the moment of the roll; changing it later leaves the pattern alone.
    return LineGenerator::generate(seed, saturateRound(params_.get(kParamLineDensity)));
}

GrooveData PatternStore::getGroove() const {
    const std::scoped_lock lock(mutex_);
    return groove_.posted();
}

bool PatternStore::setGroove(const GrooveData& groove) {
    if (!groove.isValid()) return false;
    const std::scoped_lock lock(mutex_);
    groove_.post(groove);
    return true;
}

void PatternStore::intakeMailboxes() {
    line_.collect(audioLine_);
    groove_.collect(audioGroove_);
}

}  // namespace virela
