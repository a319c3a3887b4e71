#pragma once

#include <xmmintrin.h>

#include <cfenv>

namespace virela {

// The sine approximations and the vector rounding hold only when results round to nearest, and decaying filters and
// reverb would otherwise end in denormal numbers, which are many times slower. While it lives, this has the x87 unit
// and SSE round to nearest and SSE flush denormal numbers to zero. It gives the thread back the rounding modes and the
// other controls that it found, since the host's own code relies on them; only the flushing of denormal numbers stays,
// as a property of the audio thread.
class AudioFloatControl {
public:
    AudioFloatControl() {
        std::fesetround(FE_TONEAREST);
        _mm_setcsr((sse_ & ~kRoundingMode) | kFlushing);
    }
    ~AudioFloatControl() {
        std::fesetround(x87_);
        // The exception flags raised meanwhile are kept.
        _mm_setcsr((_mm_getcsr() & kExceptionFlags) | (sse_ & ~kExceptionFlags) | kFlushing);
    }
    AudioFloatControl(const AudioFloatControl&) = delete;
    AudioFloatControl& operator=(const AudioFloatControl&) = delete;

    static constexpr unsigned kRoundingMode = 3u << 13;
    static constexpr unsigned kFlushToZero = 1u << 15;
    static constexpr unsigned kDenormalsAreZero = 1u << 6;

private:
    static constexpr unsigned kFlushing = kFlushToZero | kDenormalsAreZero;
    static constexpr unsigned kExceptionFlags = 0x3Fu;

    int x87_ = std::fegetround();
    unsigned sse_ = _mm_getcsr();
};

}  // namespace virela
