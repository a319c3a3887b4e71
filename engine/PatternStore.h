#pragma once

#include <cstdint>
#include <mutex>

#include "base/Mailbox.h"
#include "engine/LiveParameters.h"
#include "model/GrooveData.h"
#include "model/LinePattern.h"

namespace virela {

// The line pattern and the groove. They belong to the sound and are handed to the audio thread, but nothing plays them.
class PatternStore {
public:
    explicit PatternStore(const LiveParameters& params) : params_(params) {}

    // Main thread.
    LinePattern getLineState() const;
    void setLineState(const LinePattern& pattern);
    void lineRoll(std::uint32_t seed);
    void lineStep(std::uint32_t seed);  // rolls new pitches and keeps the step tables

    GrooveData getGroove() const;
    bool setGroove(const GrooveData& groove);  // refuses an invalid groove

    // Audio thread.
    void intakeMailboxes();

private:
    LinePattern generateLine(std::uint32_t seed) const;

    const LiveParameters& params_;
    mutable std::mutex mutex_;
    Mailbox<LinePattern> line_;
    Mailbox<GrooveData> groove_;
    LinePattern audioLine_;
    GrooveData audioGroove_;
};

}  // namespace virela
