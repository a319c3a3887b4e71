#pragma once

#include <mutex>

#include "base/Mailbox.h"
#include "model/LfoShape.h"

namespace virela {

// The four drawn LFO shapes: one for each LFO and snapshot side. Only valid shapes get in.
class LfoShapeStore {
public:
    // Main thread. The getter clamps its indexes; the setters refuse and change nothing.
    LfoShape getLfoShape(int lfo, int side) const;
    LfoShapeSet getLfoShapes() const;
    bool setLfoShape(int lfo, int side, const LfoShape& shape);
    bool setLfoShapes(const LfoShapeSet& shapes);

    // Audio thread: the newest set, which stays in place until the next call.
    const LfoShapeSet& collect();

private:
    mutable std::mutex mutex_;
    Mailbox<LfoShapeSet> shapes_;
    LfoShapeSet audioShapes_{};
};

}  // namespace virela
