/*
 * Runs one voice's private copy of a motion lane and leaves its last two points for ModSources to
 * ramp between. On the first active block it adopts the shared lane's position and glide; after
 * that it moves by its own phase, and a starting note sends it to a new position. Entering a step
 * always reloads the glide, so position and glide stay paired.
 */
#include "voice/lfo/VoiceLane.h"

#include <cmath>

namespace virela {
namespace {

constexpr float kStepOffLevel = 0.001f;

}  // namespace

void VoiceLane::render(const VoiceBlockContext& context, FreeStarts& freeStarts) {
    const ModulationInputs& shared = context.inputs.modulation;
    const LaneInputs& lane = shared.lanes[kVoiceLane];
    const bool firstUse = !active_;
    // Everything below divides or indexes by the lane's length, so an empty lane has to end the
    // call here.
    active_ = shared.voiceLane.voiceMode != VoiceRunMode::Shared && lane.length > 0;
    if (!active_) return;

    if (firstUse) {
        moveTo(shared, shared.voiceLane.position);
        glide_ = shared.voiceLane.glide;
    }
    if (context.note.starts())
        restart(context, freeStarts);
    else if (!firstUse)
        advanceGlide();
    // A copy adopted without a note stands where the shared lane already is for this block, so
    // advancing it as well would put it a block ahead.
    if (context.note.starts() || !firstUse) advanceStep(context);

    previous_ = now_;
    now_ = {.step = step(shared)};
    if (const float level = lane.steps[now_.step]; level > kStepOffLevel) {
        now_.level = level;
        now_.output = 2.0f * (glide_.active ? glide_.current : level) - 1.0f;
    }
    // Equal points make the ramp flat; otherwise it would start from a value left over from an
    // earlier note or activation.
    if (firstUse || context.note.restart) previous_ = now_;
}

void VoiceLane::moveTo(const ModulationInputs& shared, double position) {
    const double wholeSteps = std::floor(position);
    const int length = shared.lanes[kVoiceLane].length;
    stepPhase_ = position - wholeSteps;
    // The start offset is added here and taken off again in step(). With length 8, offset 3 and
    // position 5.25, the counter becomes 0, the phase 0.25, and step() returns 5.
    stepCounter_ = floorMod(saturateCast<std::int16_t>(wholeSteps) + shared.voiceLane.startOffset, length);
}

void VoiceLane::restart(const VoiceBlockContext& context, FreeStarts& freeStarts) {
    const ModulationInputs& shared = context.inputs.modulation;
    // A retriggered copy starts on the lane's first step, however far a delay shifts the shared lane.
    const bool free = shared.voiceLane.voiceMode == VoiceRunMode::Free;
    moveTo(shared, free ? shared.voiceLane.position + freeStarts.next().offset * shared.lanes[kVoiceLane].length : 0.0);
    loadStep(context);
}

void VoiceLane::advanceGlide() {
    if (!glide_.active) return;
    // The glide advances before advanceStep(), so one loaded in this block begins at its first
    // value.
    glide_.elapsed += kBlockSize;
    glide_.current =
        glide_.elapsed >= glide_.length
            ? glide_.to
            : blend(glide_.from, glide_.to, static_cast<float>(glide_.elapsed) / static_cast<float>(glide_.length));
}

void VoiceLane::advanceStep(const VoiceBlockContext& context) {
    const ModulationInputs& shared = context.inputs.modulation;
    stepPhase_ += shared.voiceLane.rate * kBlockSize / context.rates.sampleRate;
    if (stepPhase_ < 1.0) return;
    stepPhase_ -= std::floor(stepPhase_);
    stepCounter_ = (stepCounter_ + 1) % shared.lanes[kVoiceLane].length;
    loadStep(context);
}

// A tie into a step that is off leads to the middle, where the lane modulates nothing.
void VoiceLane::loadStep(const VoiceBlockContext& context) {
    const ModulationInputs& shared = context.inputs.modulation;
    const LaneInputs& lane = shared.lanes[kVoiceLane];
    const int index = step(shared);
    const float level = lane.steps[index];
    const float next = lane.steps[(index + 1) % lane.length];
    // This is one step in samples: 8 steps per second at 48 kHz give 6000. The lower bound keeps a
    // rate of zero from dividing by zero.
    const auto length = saturateRound<std::int64_t>(context.rates.sampleRate / std::max(0.001, shared.voiceLane.rate));
    glide_ = {.active = level > kStepOffLevel && length > 0 && shared.voiceLane.ties[index],
              .from = level,
              .to = next > kStepOffLevel ? next : 0.5f,
              .current = level,
              .length = length};
}

int VoiceLane::step(const ModulationInputs& shared) const {
    // The difference can be negative, and the length can shrink between blocks; floorMod still
    // gives a valid index.
    return floorMod(stepCounter_ - shared.voiceLane.startOffset, shared.lanes[kVoiceLane].length);
}

}  // namespace virela
