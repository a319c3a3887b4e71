#pragma once

namespace virela {

// The small errors of an analog instrument. They depend on the key alone, so a key sounds the same each time.
struct KeyDeviation {
    KeyDeviation() = default;
    explicit KeyDeviation(int key);

    int pitchClass = 0;
    float detuneCents = 0.0f;  // the same in every octave
    float cutoffFactor = 1.0f;
    float timeFactor = 1.0f;  // of the first envelope
    float gain = 1.0f;
    float foldScale = 1.0f;
    float onsetDelaySeconds = 0.0f;
};

}  // namespace virela
