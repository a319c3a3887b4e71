/*
 * Renders the routed voices one after another into a shared scratch block and adds each, panned,
 * to the stereo bus. The tails join the bus after them, and a gain that depends on the number of
 * voices scales the sum. Voices that have been idle for long enough are skipped until their gate
 * opens. Along the way each rendered voice is offered to the editor's display and each sounding
 * kit pad leaves a bit, so the feed must be filled after the render to describe the same block.
 */
#include "engine/mix/VoiceMixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dsp/BlockMath.h"
#include "dsp/Math.h"
#include "voice/PanLaw.h"

namespace virela {
namespace {

// Each voice's place at full spread. Neighbours lie on opposite sides, so a run of notes alternates.
constexpr std::array<float, kMaxVoices> kVoicePanOffsets{0.3f, -0.85f, 0.65f, -0.2f, 1.0f, -0.55f, 0.4f, -0.75f};

constexpr float kSpreadMs = 15.0f;
constexpr float kCountGainSeconds = 0.008f;
constexpr float kSilentPeak = 1e-5f;
constexpr float kPadActivityPeak = 1e-4f;

}  // namespace

VoiceMixer::VoiceMixer(const BlockInputs& inputs, const LiveParameters& params, const NoteInput& notes,
                       VoiceBank& voices)
    : inputs_(inputs), params_(params), notes_(notes), voices_(voices) {}

void VoiceMixer::prepare(float sampleRate) {
    sampleRate_ = sampleRate;
    voices_.prepare(sampleRate);
    spreadSmoother_.setTime(kSpreadMs, sampleRate);
    // The smoother starts on the parameter's value, so the first block does not sweep the voices
    // outwards from some older spread.
    spreadSmoother_.value = static_cast<float>(clamp01((*inputs_.applied)[kParamSpread]));
    // A count of 0 makes the next block take its gain at once instead of ramping to it.
    countGain_ = {};
    silenceAll();
}

void VoiceMixer::render(Block64& left, Block64& right) {
    spreadSmoother_.process(spread_, static_cast<float>(clamp01((*inputs_.applied)[kParamSpread])));
    left.clear();
    right.clear();
    displayVoice_.reset();
    padActivity_ = 0;

    const NoteRouter& router = notes_.router();
    voices_.beginBlock();
    for (int voice = 0; voice < router.voiceCount(); ++voice) renderVoice(voice, left, right);
    display_ =
        displayVoice_ ? voices_.displayVoice(*displayVoice_, router.voice(*displayVoice_).gate()) : VoiceDisplay{};
    // The tails are added before the count gain, so a voice that is retired goes on under the same
    // gain as the voices around it.
    voices_.renderTailVoices(left, right);
    countGain_.apply(router.voiceCount(), sampleRate_, left, right);
}

void VoiceMixer::renderVoice(int voice, Block64& left, Block64& right) {
    Channel& channel = channels_[voice];
    const VoiceExpression& routed = notes_.router().voice(voice);
    const bool gateOpen = peakOf(routed.gate()) > 0.0f;
    // All three conditions are needed: the gate is closed throughout the block, enough idle blocks
    // have passed, and the bank reports the voice idle. A gate that opens in the middle of a block
    // has a peak above 0, so its voice is rendered from that block on.
    if (!gateOpen && channel.idleBlocks >= kIdleBlocksBeforeSleep && voices_.isIdle(voice)) {
        channel.rms = 0.0f;
        return;
    }
    // The counter is raised before it is assigned, so the first note gets 1 and a number of 0
    // marks a voice that has had no note yet.
    if (routed.gate().first() > 0.0f && !voices_.wasGateOpen(voice)) channel.noteSeq = ++noteCounter_;

    const VoiceNote note{routed.pitch(), routed.gate(), routed.noteTarget(), routed.noGlide(),
                         voice == notes_.router().lastVoice()};
    buildExpression(voice, note);
    // Only the last spread value of the block is kept here. retireVoice later hands this pan to
    // the bank for the tail, while addPanned works out its own gains.
    channel.pan = spread_.last() * kVoicePanOffsets[voice];
    const VoiceLevel level = voices_.renderVoice(voice, note, expressionBlocks_, channel.pan, voiceOut_);
    addPanned(voice, left, right);

    channel.rms = level.rms;
    // A single block that is not idle sets the count back to 0. After five idle blocks in a row
    // the sixth is the first to be skipped.
    const bool idle = !gateOpen && level.peak < kSilentPeak && voices_.isIdle(voice);
    channel.idleBlocks = idle ? channel.idleBlocks + 1 : 0;
    // Pad 3 sets the bit worth 8. The threshold is ten times the one for silence, so a decaying
    // pad goes dark in the editor before its voice counts as idle.
    if (const int pad = voices_.kitPad(voice); pad >= 0 && level.peak > kPadActivityPeak) padActivity_ |= 1u << pad;
    offerToDisplay(voice);
}

void VoiceMixer::buildExpression(int voice, const VoiceNote& note) {
    // The depths come from the applied, morphed values and may differ by pad, while the targets
    // are read from the live parameters and are the same for every voice.
    const VoiceParams voiceParams(*inputs_.applied, voices_.padForBlock(voice, note));
    const auto route = [&](ParamId target, ParamId depth) {
        return ExpressionRoute{nearestChoice(params_.get(target), ExpressionTarget::Noise),
                               voiceParams.voiceParamValue(depth)};
    };
    const ExpressionRouting routing{route(kParamPressureTarget, kParamPressureDepth),
                                    route(kParamSlideTarget, kParamSlideDepth)};
    channels_[voice].expression.buildExpressionBlocks(expressionBlocks_, notes_.expression().table(), routing,
                                                      notes_.router().voice(voice).key(), note.gate.last() > 0.0f,
                                                      sampleRate_);
}

void VoiceMixer::addPanned(int voice, Block64& left, Block64& right) const {
    const int padIndex = voices_.kitPad(voice);
    const KitInputs::Pad pad = padIndex >= 0 ? inputs_.kit.pads[padIndex] : KitInputs::Pad{};
    // The pad's pan is added to the voice's own place and the sum is limited. With a spread of 1,
    // the voice at 0.65 and a pad at 0.5 add up to 1.15, which becomes 1. The parameter is generic
    // because it takes one float when the spread rests and a whole vector when it moves.
    const auto gainsAt = [&](auto spread) {
        return panGains(clampTo(spread * kVoicePanOffsets[voice] + pad.pan, -1.0f, 1.0f), pad.level);
    };
    if (spread_.first() == spread_.last()) {
        const auto gains = gainsAt(spread_.last());
        addScaled(left, voiceOut_, gains.left);
        addScaled(right, voiceOut_, gains.right);
        return;
    }
    for (int i = 0; i < kBlockSize; i += kLanes) {
        const auto gains = gainsAt(load(&spread_[i]));
        store(&left[i], load(&left[i]) + load(&voiceOut_[i]) * gains.left);
        store(&right[i], load(&right[i]) + load(&voiceOut_[i]) * gains.right);
    }
}

// The editor follows the latest note that still sounds.
void VoiceMixer::offerToDisplay(int voice) {
    if (voices_.isAmpEnvelopeOff(voice)) return;
    // The note number is compared first, and the level decides only between equal numbers, such as
    // voices that are both still at 0. On a full tie the voice that was offered first stays.
    const auto rank = [this](int index) { return std::pair(channels_[index].noteSeq, channels_[index].rms); };
    if (!displayVoice_ || rank(voice) > rank(*displayVoice_)) displayVoice_ = voice;
}

void VoiceMixer::CountGain::apply(int count, float sampleRate, Block64& left, Block64& right) {
    if (count != voiceCount) {
        // One voice gives a gain of 1 and four give about 0.62. If the count changes during a
        // ramp, the new ramp starts from the gain reached so far, so there is no step in level.
        target = std::pow(static_cast<float>(count), -0.35f);
        if (std::exchange(voiceCount, count) == 0) current = target;
        step = (target - current) / (kCountGainSeconds * sampleRate);
    }
    if (step == 0.0f) {
        left *= current;
        right *= current;
        return;
    }
    for (int i = 0; i < kBlockSize; ++i) {
        // The limit makes the gain land exactly on the target despite rounding. Without it the
        // comparison after the loop might not hold and the ramp would not end.
        current = step > 0.0f ? std::min(current + step, target) : std::max(current + step, target);
        left[i] *= current;
        right[i] *= current;
    }
    if (current == target) step = 0.0f;
}

void VoiceMixer::retireVoice(int voice) {
    // The pan must be the one of the voice's last rendered block, so that the tail carries on from
    // the same place in the stereo image.
    voices_.retireVoice(voice, channels_[voice].pan);
    channels_[voice].sleep();
}

void VoiceMixer::resetVoice(int voice) {
    voices_.resetVoice(voice);
    channels_[voice].sleep();
}

void VoiceMixer::silenceAll() {
    voices_.silenceAll();
    for (Channel& channel : channels_) channel.sleep();
}

const VoiceModDisplay* VoiceMixer::displayedModulation() const {
    return displayVoice_ ? &voices_.modDisplay(*displayVoice_) : nullptr;
}

void VoiceMixer::fillFeed(FeedFrame& frame) const {
    std::ranges::transform(channels_, frame.voiceLevels.begin(), &Channel::rms);
    frame.displayVoice = display_;
    frame.keyTrackOffset = voices_.keyTrackOffset();
    frame.padActivity = padActivity_;
}

}  // namespace virela
