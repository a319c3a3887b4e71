/*
 * Carries the drawn shapes from the main thread to the audio thread. Getters and setters work on
 * the posted set under the mutex, while collect brings the audio thread's own copy up to date
 * without taking it.
 */
#include "engine/LfoShapeStore.h"

#include <algorithm>

namespace virela {
namespace {

bool isValid(const LfoShape& shape) { return !shape.validate(); }

}  // namespace

LfoShape LfoShapeStore::getLfoShape(int lfo, int side) const {
    const std::scoped_lock lock(mutex_);
    return shapes_.posted()[lfoShapeIndex(std::clamp(lfo, 0, kLfoCount - 1), std::clamp(side, kSideA, kSideB))];
}

LfoShapeSet LfoShapeStore::getLfoShapes() const {
    const std::scoped_lock lock(mutex_);
    return shapes_.posted();
}

bool LfoShapeStore::setLfoShape(int lfo, int side, const LfoShape& shape) {
    // The indexes are checked before lfoShapeIndex sees them.
    if (lfo < 0 || lfo >= kLfoCount || side < 0 || side >= kSideCount || !isValid(shape)) return false;
    const std::scoped_lock lock(mutex_);
    // Edits the posted set in place, so the other shapes keep their values.
    shapes_.edit([&](LfoShapeSet& shapes) { shapes[lfoShapeIndex(lfo, side)] = shape; });
    return true;
}

bool LfoShapeStore::setLfoShapes(const LfoShapeSet& shapes) {
    // One invalid shape refuses the whole set.
    if (!std::ranges::all_of(shapes, isValid)) return false;
    const std::scoped_lock lock(mutex_);
    shapes_.post(shapes);
    return true;
}

const LfoShapeSet& LfoShapeStore::collect() {
    shapes_.collect(audioShapes_);
    return audioShapes_;
}

}  // namespace virela
