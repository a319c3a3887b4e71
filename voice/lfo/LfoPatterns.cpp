/*
 * Maps a phase within one cycle to a value, from formulas, from a random curve or from the points
 * of a drawn shape. Scatter is the one pattern with memory, so its result depends on the phases it
 * was given before. For a synced LFO the caller passes the phase through warpPhase ahead of
 * patternValue.
 */
#include "voice/lfo/LfoPatterns.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/Saturate.h"
#include "dsp/Math.h"

namespace virela {
namespace {

constexpr int kScatterSegments = 8;

float sineOf(float cycles) { return std::sin(kTwoPi * cycles); }

// A pattern whose waves do not fit the cycle is led back to the middle, where the next cycle starts.
float joinedAtTheEnd(float value, float phase) {
    // Spiral would end its cycle near 0.16 and jump to 0.5; the last twentieth blends that step
    // away.
    return phase > 0.95f ? blend(value, 0.5f, raisedCosine((phase - 0.95f) * 20.0f)) : value;
}

float pulse(float phase) {
    if (phase < 0.1f) return raisedCosine(phase / 0.1f);
    if (phase < 0.5f) return 1.0f;
    return phase < 0.6f ? 1.0f - raisedCosine((phase - 0.5f) / 0.1f) : 0.0f;
}

float corona(float phase) {
    // Runs from -0.5 to 0.5 four times a cycle, with peaks at 0.125, 0.375, 0.625 and 0.875. At
    // its ends the bell is down to about 0.000004, so the jump does not show.
    const float fromPeak = 4.0f * phase - std::floor(4.0f * phase) - 0.5f;
    return std::exp(-50.0f * fromPeak * fromPeak);
}

struct Breakpoint {
    float in, out;
};

float throughBreakpoints(std::initializer_list<Breakpoint> points, float phase) {
    Breakpoint from{0.0f, 0.0f}, to{1.0f, 1.0f};
    for (const Breakpoint& point : points) {
        if (phase < point.in) {
            to = point;
            break;
        }
        from = point;
    }
    return blend(from.out, to.out, (phase - from.in) / (to.in - from.in));
}

}  // namespace

float LfoPatterns::patternValue(LfoPattern pattern, float phase) {
    switch (pattern) {
        case LfoPattern::Bloom: return 0.5f + 0.5f * sineOf(phase);
        case LfoPattern::Spiral: return joinedAtTheEnd(0.5f + 0.5f * sineOf(phase * 1.618034f), phase);
        case LfoPattern::Pulse: return pulse(phase);
        case LfoPattern::Scatter: return scatter(phase);
        case LfoPattern::Breathe:
            return phase < 0.7f ? raisedCosine(phase / 0.7f) : 1.0f - raisedCosine((phase - 0.7f) / 0.3f);
        case LfoPattern::Tavro: return std::abs(sineOf(1.5f * phase));
        case LfoPattern::Orbit: return 1.0f - std::abs(std::cos(kTwoPi * phase));
        case LfoPattern::Tide:
            return joinedAtTheEnd(0.5f + 0.25f * (sineOf(phase * 1.4142135f) + sineOf(phase)), phase);
        case LfoPattern::Fern: return std::pow(std::max(0.0f, 2.0f * std::min(phase, 1.0f - phase)), 2.5f);
        case LfoPattern::Corona: return corona(phase);
    }
    return raisedCosine(phase);
}

// A Catmull-Rom curve through random points, of which each segment brings one more.
float LfoPatterns::scatter(float phase) {
    // A phase of exactly 1 would give segment 8; the clamp keeps it at the end of segment 7.
    const int segment = std::clamp(saturateCast<int>(phase * kScatterSegments), 0, kScatterSegments - 1);
    const int allPoints = static_cast<int>(points_.size());
    // Going from segment 2 to 5 draws three points and keeps one. A step backwards, as at a new
    // cycle, replaces all four. Asking again within a segment draws nothing, so two morph sides
    // that both play Scatter agree.
    const int draws = segment_ < 0 || segment < segment_ ? allPoints : std::min(segment - segment_, allPoints);
    for (int i = 0; i < draws; ++i) {
        seed_ = seed_ * 1103515245u + 12345u;
        points_ = {points_[1], points_[2], points_[3], static_cast<float>(seed_ & 0x7FFFu) / 32767.0f};
    }
    segment_ = segment;

    const float f = phase * kScatterSegments - static_cast<float>(segment);
    const auto [p0, p1, p2, p3] = points_;
    const float cubic = (p3 - p0) * 0.5f + (p1 - p2) * 1.5f;
    const float square = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    // The curve runs from the second point to the third, and the outer two set its slopes. It can
    // overshoot, hence the clamp.
    return clamp01(((cubic * f + square) * f + (p2 - p0) * 0.5f) * f + p1);
}

float warpPhase(LfoPattern pattern, float phase) {
    switch (pattern) {
        case LfoPattern::Spiral:
            // These inputs land on the sine's first peak, trough and second peak, at 0.25, 0.75
            // and 1.25 divided by 1.618.
            return throughBreakpoints({{0.25f, 0.1545f}, {0.5f, 0.4636f}, {0.75f, 0.7725f}}, phase);
        case LfoPattern::Breathe: return throughBreakpoints({{0.75f, 0.7f}}, phase);
        case LfoPattern::Tide: return throughBreakpoints({{0.25f, 0.2011f}, {0.5f, 0.5991f}}, phase);
        case LfoPattern::Corona: return phase < 0.125f ? phase + 0.875f : phase - 0.125f;
        default: return phase;
    }
}

float lfoShapeValue(const LfoShape& shape, float phase) {
    int segment = 0;
    while (segment + 2 < shape.pointCount && phase >= shape.points[segment + 1].x) ++segment;
    const LfoShape::Point& from = shape.points[segment];
    const LfoShape::Point& to = shape.points[segment + 1];

    // Two points at the same x make a step, which takes the later point's value without dividing
    // by zero.
    float position = to.x > from.x ? clamp01((phase - from.x) / (to.x - from.x)) : 1.0f;
    // A positive curve starts slowly: 0.25 gives a bend of 2, which puts the midpoint at about
    // 0.27. Near zero the quotient would tend to 0/0, so the line stays straight.
    if (const float bend = 8.0f * from.curve; std::abs(bend) >= 0.01f)
        position = std::expm1(bend * position) / std::expm1(bend);
    return blend(from.y, to.y, position);
}

}  // namespace virela
