#include "voice/ExpressionBlocks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dsp/Math.h"
#include "dsp/Smoother.h"

namespace virela {
namespace {

constexpr float kSmoothingSeconds = 0.01f;

// The gate only ever closes: with a positive depth when expression is absent, with a negative one when it is full.
// `opening` is empty for a note that has never been pressed on, which leaves the gate alone.
void routeExpression(FrozenExpression& goal, const ExpressionRoute& route, float value, std::optional<float> opening) {
    float& target = goal.targets[static_cast<int>(route.target)];
    if (route.target == ExpressionTarget::Gate) {
        if (opening) target += route.depth * (route.depth >= 0.0f ? *opening - 1.0f : *opening);
    } else if (route.target != ExpressionTarget::None) {
        target += route.depth * value;
    }
}

void approach(float& value, float goal, float coefficient, Block64& out) {
    Smoother smoother{value, coefficient};
    smoother.processSettling(out, goal);
    value = smoother.value;
}

}  // namespace

void ExpressionBlocks::hold(const std::optional<FrozenExpression>& values) {
    active = values.has_value();
    channel = values ? values->channel : kAnyChannel;
    if (!values) return;
    bend.fill(values->bend);
    for (int i = 0; i < kExpressionTargetCount; ++i) {
        routed[i] = values->targets[i] != 0.0f;
        if (routed[i]) targets[i].fill(values->targets[i]);
    }
}

void ExpressionFollower::buildExpressionBlocks(ExpressionBlocks& out, const ExpressionTable& table,
                                               const ExpressionRouting& routing, int key, bool gateOpen,
                                               float sampleRate) {
    noticeModeSwitch(table);
    // A note that plays while expression is off has none, and what the voice followed before belongs to another. Its
    // gate need not close between the two: a stolen or legato voice goes straight on.
    if (gateOpen && !table.enabled) lastKey_ = 0;
    if (gateOpen) frozen_ = false;

    // A released note goes on following its virtual key until another note takes that key.
    const bool released = key < 1;
    const int followed = released ? lastKey_ : key;
    if (frozen_)
        out.hold(lastKey_ > 0 ? std::optional(current_) : std::nullopt);
    else if (!table.enabled || followed < 1 || followed >= kKeyCount)
        out.hold(std::nullopt);
    else if (released && table.notes[followed].noteCount != lastNoteCount_)
        out.hold(current_);
    else
        follow(out, table, routing, followed, sampleRate);

    out.pressure = pressure_;
    out.slide = slide_;
}

void ExpressionFollower::noticeModeSwitch(const ExpressionTable& table) {
    const std::uint32_t switches = table.modeSwitches - std::exchange(modeSwitches_, table.modeSwitches);
    // A releasing voice keeps its values until it starts a new note.
    if (switches != 0) frozen_ = true;
}

void ExpressionFollower::follow(ExpressionBlocks& out, const ExpressionTable& table, const ExpressionRouting& routing,
                                int key, float sampleRate) {
    const NoteExpression& note = table.notes[key];
    const std::optional<float> master = note.usesMasterPressure ? table.masterPressure : std::nullopt;
    pressure_ = clamp01(master.value_or(0.0f) + note.pressure.value_or(0.0f));
    slide_ = note.slide;

    FrozenExpression goal{.bend = note.bend, .channel = note.channel};
    routeExpression(goal, routing.pressure, pressure_,
                    master || note.pressure ? std::optional(pressure_) : std::nullopt);
    routeExpression(goal, routing.slide, slide_, (slide_ + 1.0f) * 0.5f);

    if (key != lastKey_ || note.noteCount != lastNoteCount_) current_ = goal;
    lastKey_ = key;
    lastNoteCount_ = note.noteCount;

    const float coefficient = onePoleCoefficient(kSmoothingSeconds, sampleRate);
    out.active = true;
    out.channel = current_.channel = note.channel;
    approach(current_.bend, goal.bend, coefficient, out.bend);
    for (int i = 0; i < kExpressionTargetCount; ++i) {
        out.routed[i] = goal.targets[i] != 0.0f || std::abs(current_.targets[i]) >= 1e-6f;
        if (out.routed[i])
            approach(current_.targets[i], goal.targets[i], coefficient, out.targets[i]);
        else
            current_.targets[i] = 0.0f;
    }
}

}  // namespace virela
