#pragma once

#include <xmmintrin.h>

#include <cfenv>

namespace virela {

// The vector rounding and the sine approximations hold only when results round to nearest. While it lives, this has
// the x87 unit and SSE round so, and it gives both back the modes that it found, for code off the audio thread.
class RoundToNearest {
public:
    RoundToNearest() {
        std::fesetround(FE_TONEAREST);
        _mm_setcsr(sse_ & ~kSseRoundingMode);
    }
    ~RoundToNearest() {
        std::fesetround(x87_);
        _mm_setcsr(sse_);
    }
    RoundToNearest(const RoundToNearest&) = delete;
    RoundToNearest& operator=(const RoundToNearest&) = delete;

private:
    static constexpr unsigned kSseRoundingMode = 3u << 13;

    int x87_ = std::fegetround();
    unsigned sse_ = _mm_getcsr();
};

}  // namespace virela
