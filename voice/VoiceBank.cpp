/*
 * Runs the voices and the tails that old notes leave behind, block by block. `beginBlock` comes
 * first, then `renderVoice` for the voices in use. Voices, tails and displays all borrow the
 * scratch in `work_`, so they must run one after another and never in parallel.
 */
#include "voice/VoiceBank.h"

namespace virela {

VoiceBank::VoiceBank(const BlockInputs& inputs) : inputs_(inputs) { prepareOscillatorTables(); }

void VoiceBank::prepare(float sampleRate) {
    rates_ = VoiceRates(sampleRate);
    for (Voice& voice : voices_) voice.fold.prepare(sampleRate);
    silenceAll();
}

// The plan in the scratch belongs to the block before, so it has to go before the first voice
// renders.
void VoiceBank::beginBlock() {
    work_.sharedPlan.reset();
    for (VoiceModDisplay& display : displays_) display.slotsCurrent = false;
}

// Ask before `renderVoice`: a voice that starts a note in this block still holds the old note's
// pad, so the pad comes from the new key instead.
const PatchSlot* VoiceBank::padForBlock(int voice, const VoiceNote& note) const {
    const KitInputs& kit = inputs_.kit;
    if (!kit.on) return nullptr;
    const bool starts = voices_[voice].noteEvents(note.gate).starts();
    return kitPadPatch(kit, starts ? kitPadOfKey(kit, note.key) : kitPad(voice));
}

VoiceLevel VoiceBank::renderVoice(int voice, const VoiceNote& note, const ExpressionBlocks& expression, float pan,
                                  Block64& out) {
    Voice& playing = voices_[voice];
    // Note events and `freshState` both compare with the voice's last block, so they are settled
    // here, ahead of rendering.
    const VoiceBlockContext context{.inputs = inputs_,
                                    .rates = rates_,
                                    .params = VoiceParams(*inputs_.applied),
                                    .voiceIndex = voice,
                                    .note = playing.noteEvents(note.gate),
                                    .freshState = playing.last.loadEpoch != inputs_.loadEpoch};

    // The copy is made before the new note has touched anything, so the tail is the old note in every respect.
    if (context.note.tailTaken) tails_.startVoiceTail(playing, pan);
    return VoiceRenderer(playing, context, note, expression, work_, &displays_[voice]).renderVoice(out);
}

void VoiceBank::renderTailVoices(Block64& left, Block64& right) {
    tails_.renderTailVoices(inputs_, rates_, work_, left, right);
}

void VoiceBank::retireVoice(int voice, float pan) {
    // The tail copies the voice, so it must be taken before the reset wipes it. A voice too quiet
    // to be missed leaves none.
    if (voices_[voice].isSounding()) tails_.startVoiceTail(voices_[voice], pan);
    resetVoice(voice);
}

void VoiceBank::resetVoice(int voice) {
    voices_[voice].reset();
    displays_[voice] = {};
}

void VoiceBank::silenceAll() {
    for (int voice = 0; voice < kMaxVoices; ++voice) resetVoice(voice);
    tails_.silence();
    forgetGlideOrigin();
}

// The origin lives in the shared scratch, so resetting a voice does not clear it.
void VoiceBank::forgetGlideOrigin() { work_.glideOrigin.reset(); }

// The second envelope counts only if it ran in the last block; otherwise an unused one could keep
// the voice busy.
bool VoiceBank::isIdle(int voice) const {
    const Voice& playing = voices_[voice];
    const auto& envelopes = playing.modulation.envelopes;
    return envelopes[0].hasEnded(inputs_.play) && playing.path.amplifier.isGateAtRest() &&
           (!playing.last.ranEnvelope[1] || envelopes[1].hasEnded(inputs_.play));
}

bool VoiceBank::isAmpEnvelopeOff(int voice) const { return voices_[voice].modulation.envelopes[0].isOff(); }

bool VoiceBank::wasGateOpen(int voice) const { return voices_[voice].last.gateOpen; }

int VoiceBank::kitPad(int voice) const { return inputs_.kit.on ? voices_[voice].note.kit.pad() : kNoPad; }

// Not a mere query: envelopes that the last block left out are rendered here, which advances them
// in the voice and overwrites the scratch envelopes. Call it once per block, after the voice has
// rendered.
VoiceDisplay VoiceBank::displayVoice(int voice, const Block64& gate) {
    Voice& playing = voices_[voice];
    VoiceDisplay display{.note = playing.note.keyTrackNote.value_or(-1.0f), .velocity = playing.note.velocity};

    EnumArray<ValueControl, float> controls;
    for (const ValueControl control : kAll<ValueControl>) controls[control] = inputs_.controls.values[control].value;
    const PatchSlot* pad = kitPadPatch(inputs_.kit, kitPad(voice));

    for (int e = 0; e < kEnvelopeCount; ++e) {
        VoiceEnvelope& envelope = playing.modulation.envelopes[e];
        if (!playing.last.ranEnvelope[e]) {
            // The graph of an unused ENV2 shows the main patch's, even while a pad plays.
            const VoiceParams params(*inputs_.applied, e == 1 ? nullptr : pad);
            // The note start kept from the last block lets an unused envelope begin on the same
            // sample as the note.
            const VoiceBlockContext context{inputs_, rates_, params, voice, {.start = playing.last.noteStart}};
            const EnvelopeDrive drive{gate, controls, playing.note.stageMods[e],
                                      playing.note.keyTrackNote.value_or(60.0f)};
            envelope.render(context, e, drive, work_.sources.envelopes[e]);
        }
        display.envelopes[e] = envelope.display();
    }
    return display;
}

const VoiceModDisplay& VoiceBank::modDisplay(int voice) const { return displays_[voice]; }

// One set for the whole bank, not one per voice.
std::array<float, kFilterCount> VoiceBank::keyTrackOffset() const { return work_.keyTrackOffset; }

}  // namespace virela
