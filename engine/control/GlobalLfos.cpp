/*
 * Runs the two shared LFOs once per block and publishes their values and settings for the voices.
 * Each block reads the knobs, handles restarts and shapes for both LFOs, and then advances the
 * first before the second. That order matters, because the first one's fresh output bends the
 * phase of the second, and in pair mode its cycle count, phase and published rate drive the second
 * entirely. A paired second LFO is published as shared, whatever its voice mode knob says.
 */
#include "engine/control/GlobalLfos.h"

#include <cmath>
#include <utility>

#include "base/Saturate.h"
#include "dsp/Math.h"

namespace virela {
namespace {

constexpr float kBendSeconds = 0.02f;
constexpr float kLongestDelaySeconds = 2.0f;  // of the attack too

enum class SyncMode { Free, Sync, Retrig };

struct LfoParams {
    ParamId rate, pattern, slew, mode, phase, delay, attack, dotted, voiceMode;
};

constexpr std::array<LfoParams, kLfoCount> kLfoParams{{
    {kParamLfo1Rate, kParamLfo1Pattern, kParamLfo1Slew, kParamLfo1ModeUI, kParamLfo1PhaseOff, kParamLfo1Delay,
     kParamLfo1Attack, kParamLfo1Dot, kParamLfo1Voice},
    {kParamLfo2Rate, kParamLfo2Pattern, kParamLfo2Slew, kParamLfo2ModeUI, kParamLfo2PhaseOff, kParamLfo2Delay,
     kParamLfo2Attack, kParamLfo2Dot, kParamLfo2Voice},
}};

// So many cycles of the second LFO in so many of the first.
struct LinkRatio {
    int second, first;
};

// The parameter picks a row by index, so a new order would change the ratio that a stored value
// stands for. {2, 3} means two cycles of the second in three of the first.
constexpr std::array<LinkRatio, 13> kLinkRatios{
    {{1, 4}, {1, 3}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 1}, {5, 4}, {4, 3}, {3, 2}, {2, 1}, {3, 1}, {4, 1}}};

LfoPattern patternOf(double value) { return nearestChoice(value, LfoPattern::Corona); }

LfoSideShapes shapesOf(int lfo, LfoPattern pattern, const Morph& morph, const LfoShapeSet& shapes) {
    const auto drawnShape = [&](int side) {
        const LfoShape& shape = shapes[lfoShapeIndex(lfo, side)];
        // A drawn shape without points counts as none, and the null pointer leaves the pattern to
        // play.
        return shape.drawn && shape.pointCount > 0 ? &shape : nullptr;
    };
    // Without two valid sides there is nothing to morph between, so the shape at the block's
    // position fills the first entry and the second stays empty.
    if (!bothValid(morph.sides())) return {.sides = {{{drawnShape(sideAt(morph.blockPosition())), pattern}, {}}}};

    LfoSideShapes both{.morph = static_cast<float>(morph.morphPosition())};
    const int param = kLfoParams[lfo].pattern;
    for (const int side : {kSideA, kSideB}) {
        const PatchSlot& slot = morph.sides()[side];
        // A side that did not store a pattern uses the applied one.
        both.sides[side] = {drawnShape(side), slot.present[param] ? patternOf(slot.value[param]) : pattern};
    }
    return both;
}

}  // namespace

// The members are initialized in the order of their declaration, and `rateHz` reads `mode` and
// `sync`, so it has to stay below them.
struct GlobalLfos::Knobs {
    Knobs(const LfoParams& ids, const VoiceParams& params, double tempo)
        : settings{.pattern = patternOf(params.voiceParamRead(ids.pattern)),
                   .slew = params.voiceParamValue(ids.slew),
                   .phaseOffset = params.voiceParamValue(ids.phase),
                   .delaySeconds = kLongestDelaySeconds * params.voiceParamValue(ids.delay),
                   .attackSeconds = kLongestDelaySeconds * params.voiceParamValue(ids.attack)},
          mode(params.choice(ids.mode, SyncMode::Retrig)),
          voiceMode(params.choice(ids.voiceMode, VoiceRunMode::Free)),
          sync{syncDivisionIndex(params.voiceParamValue(ids.rate)), params.isOn(ids.dotted), tempo},
          rateHz(static_cast<float>(mode == SyncMode::Sync ? sync.rateHz()
                                                           : freeLfoRateHz(params.voiceParamValue(ids.rate)))) {}

    LfoSettings settings;
    SyncMode mode;
    VoiceRunMode voiceMode;
    LfoSync sync;
    float rateHz;
};

GlobalLfos::GlobalLfos(std::array<LfoInputs, kLfoCount>& outputs) : outputs_(outputs) {
    // The outputs keep pointers into this object, so it must stay where it is for as long as they
    // are used.
    for (int i = 0; i < kLfoCount; ++i) outputs_[i].shared = &lfos_[i];
}

void GlobalLfos::prepare(float sampleRate) {
    sampleRate_ = sampleRate;
    // The bend moves once per block, so its coefficient is taken at the block rate and not at the
    // sample rate.
    bendCoefficient_ = onePoleCoefficient(kBendSeconds, sampleRate / kBlockSize);
}

void GlobalLfos::run(const BlockTime& time, NoteCues cues, const Morph& morph, const LfoShapeSet& shapes) {
    const VoiceParams params(morph.applied());
    const std::array knobs{Knobs(kLfoParams[0], params, time.tempo), Knobs(kLfoParams[1], params, time.tempo)};
    for (int i = 0; i < kLfoCount; ++i) {
        restartOnCues(lfos_[i], knobs[i], time, cues);
        lfos_[i].setShapes(shapesOf(i, knobs[i].settings.pattern, morph, shapes));
    }

    tick(lfos_[0], knobs[0], time);
    publish(0, knobs[0]);

    bendSecond(params.voiceParamValue(kParamLfoBend));
    runSecond(knobs[1], time, morph.applied());
    publish(1, knobs[1]);
    if (paired_) outputs_[1].voiceMode = VoiceRunMode::Shared;
}

void GlobalLfos::restartOnCues(Lfo& lfo, const Knobs& knobs, const BlockTime& time, NoteCues cues) {
    // A synced LFO restarts with the transport and a retriggered one with a phrase, while a free
    // one never restarts here. The fade and the delay below follow the keys in every mode.
    if (knobs.mode == SyncMode::Sync ? time.started : knobs.mode == SyncMode::Retrig && cues.firstKey) lfo.restart();
    if (cues.firstKey) lfo.restartFade();
    if (cues.noteStarted) lfo.restartDelay();
}

void GlobalLfos::tick(Lfo& lfo, const Knobs& knobs, const BlockTime& time) {
    if (knobs.mode == SyncMode::Sync)
        lfo.tickSynced(knobs.sync, time.playing ? std::optional(time.songBeats) : std::nullopt, knobs.settings,
                       sampleRate_);
    else
        lfo.tick(knobs.rateHz, knobs.settings, sampleRate_);
}

void GlobalLfos::bendSecond(float amount) {
    bend_ = blend(bend_, amount, bendCoefficient_);
    // The filter only creeps up on its target, so the last small step is taken at once.
    if (std::abs(amount - bend_) < 1e-6f) bend_ = amount;
    // An output of 0.5 bends nothing. With a bend of 0.4, an output of 1 gives 0.2 and an output
    // of 0 gives -0.2.
    lfos_[1].setPhaseBend((lfos_[0].output() - 0.5f) * bend_);
}

void GlobalLfos::runSecond(const Knobs& knobs, const BlockTime& time, const ParamValues& applied) {
    auto& [first, second] = lfos_;
    const bool paired = applied[kParamLfoPairMode] > 0.5;
    // Joining or leaving the pair can make the phase jump, so both directions are crossfaded.
    if (std::exchange(paired_, paired) != paired) second.startResetCrossfade(sampleRate_);
    if (!paired) {
        pairPosition_ = -1.0f;
        second.follow(std::nullopt);
        return tick(second, knobs, time);
    }

    const LinkRatio link = kLinkRatios[nearestChoice(applied[kParamLfoLinkRatio], std::ssize(kLinkRatios) - 1)];
    const double ratio = static_cast<double>(link.second) / link.first;
    const auto rateHz = static_cast<float>(ratio * outputs_[0].rateHz);
    // The phase comes from the total travel of the first LFO, so it cannot drift away from it. At
    // 3 to 2, 3 cycles and a phase of 0.5 make 3.5 * 1.5 = 5.25, which is a phase of 0.25. The
    // count keeps growing, hence the doubles.
    const double cycles = (first.cycles() + static_cast<double>(first.phase())) * ratio;
    const auto phase = static_cast<float>(cycles - std::floor(cycles));

    // Further than two blocks' travel means that the first LFO or the ratio has jumped.
    const float distance = std::abs(phase - second.phase());
    // The phase is a circle, so the shorter way round counts: from 0.98 to 0.01 it is 0.03, not
    // 0.97.
    if (std::min(distance, 1.0f - distance) > 2.0f * rateHz * kBlockSize / sampleRate_ + 0.0001f)
        second.startResetCrossfade(sampleRate_);

    // The position within the whole pattern of the pair, from 0 up to 1. In the 3 to 2 example it
    // is (1 + 0.5) / 2 = 0.75.
    pairPosition_ = (static_cast<float>(first.cycles() % link.first) + first.phase()) / static_cast<float>(link.first);
    second.follow(phase);
    second.tick(rateHz, knobs.settings, sampleRate_);
}

void GlobalLfos::publish(int index, const Knobs& knobs) {
    LfoInputs& out = outputs_[index];
    // This must happen once per block for each LFO, since a second call would overwrite `previous`
    // with the value of the same block.
    out.previous = std::exchange(out.now, lfos_[index].output());
    out.voiceMode = knobs.voiceMode;
    out.rateHz = knobs.rateHz;
    out.settings = knobs.settings;
}

void GlobalLfos::fillFeed(FeedFrame& frame) const {
    for (int i = 0; i < kLfoCount; ++i) {
        frame.lfoValue[i] = lfos_[i].output();
        frame.lfoPhase[i] = lfos_[i].phase();
    }
    frame.lfoLinkPosition = pairPosition_;
}

}  // namespace virela
