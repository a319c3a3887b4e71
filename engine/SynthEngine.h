#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "engine/EngineFlags.h"
#include "engine/LfoShapeStore.h"
#include "engine/LiveParameters.h"
#include "engine/PatternStore.h"
#include "engine/PostLoadWindow.h"
#include "engine/control/ControlSmoothing.h"
#include "engine/control/GlobalLfos.h"
#include "engine/control/GlobalModulation.h"
#include "engine/kit/Kit.h"
#include "engine/kit/PadAudition.h"
#include "engine/master/Limiter.h"
#include "engine/master/MasterChain.h"
#include "engine/mix/ModDisplay.h"
#include "engine/mix/VoiceConfig.h"
#include "engine/mix/VoiceMixer.h"
#include "engine/morph/Morph.h"
#include "engine/morph/Snapshots.h"
#include "engine/motion/LaneSettings.h"
#include "engine/motion/MotionSeq.h"
#include "engine/motion/Transport.h"
#include "engine/notes/NoteInput.h"
#include "engine/sample/SampleStore.h"
#include "engine/tuning/Tuning.h"
#include "model/UiFeed.h"
#include "voice/BlockInputs.h"
#include "voice/VoiceBank.h"
#include "voice/filter/Lateness.h"

namespace virela {

// The sound engine of one instance. It owns the components, runs them in order for each block of 64 frames, and offers
// the operations that involve more than one of them; everything else is asked of the component itself. It is large and
// refers to its own members, so it lives on the heap and never moves.
class SynthEngine {
public:
    // How much later than its events the output sounds, at any rate and with any settings: what the filters of every
    // voice keep, and the limiter's lookahead.
    static constexpr int kLatencyFrames = kFilterSectionLatency + Limiter::kLookahead;

    SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // Main thread, while nothing renders. Ends all sound and keeps every setting; an unusable rate keeps the last one.
    void prepare(double sampleRate);
    double sampleRate() const { return sampleRate_; }

    // Any thread ------------------------------------------------------------------------------------------------------

    // Whether blocks are being rendered, so that an edit can count on the next one to take it up.
    void setProcessing(bool processing) { snapshots_.setProcessing(processing); }

    // In plain units. An edit also has to be marked in `snapshots()`, or the morph overrides it.
    double getParam(int index) const { return params_.get(index); }
    void setParam(int index, double value);

    const EngineFlags& flags() const { return flags_; }
    void setRatioLocked(bool locked);
    void setFilterLock(int filter, bool locked);
    void setGlideSmooth(bool smooth) { flags_.glideSmooth.store(smooth); }
    void setEnvFeel(bool timeExact) { flags_.envFeel.store(timeExact); }
    void setLfoEnabled(int lfo, bool enabled) { flags_.lfoEnabled[lfo].store(enabled); }

    // A new sound has been loaded: the morph and the voices jump to it rather than slide.
    void advanceLoadEpoch() { loadEpoch_.fetch_add(1); }
    // The next block forgets the channels' expression and where a glide would start from.
    void markDiscontinuity() { discontinuity_.raise(); }

    // Each component says which thread may call what.
    Snapshots& snapshots() { return snapshots_; }
    MorphFader& fader() { return fader_; }
    Kit& kit() { return kit_; }
    LaneSettings& lanes() { return lanes_; }
    PatternStore& patterns() { return patterns_; }
    LfoShapeStore& lfoShapes() { return lfoShapes_; }
    Tuning& tuning() { return tuning_; }
    SampleStore& samples() { return samples_; }
    Expression& expression() { return notes_.expression(); }
    PostLoadWindow& postLoad() { return postLoad_; }

    // Main thread, under the plug-in's state mutex --------------------------------------------------------------------

    // Edits by the user, which the snapshots capture.
    void editLaneSteps(int lane, std::span<const float> steps);
    void editLaneTies(int lane, std::span<const bool> ties);
    void setLaneTarget(int lane, int target);

    // Steps from a patch or a saved state, which leave the snapshots alone.
    void setLaneSteps(int lane, std::span<const float> steps);
    void setLaneTies(int lane, std::span<const bool> ties);

    // Audio thread ----------------------------------------------------------------------------------------------------

    // Once per host buffer that comes with a transport, before its first `render`.
    void setTransport(const HostTransport& host, std::uint32_t bufferFrames);

    // Blocks are rendered as they are needed, so whatever arrives between two calls acts from the next block on.
    void render(float* left, float* right, std::uint32_t frames);

    // Ends all sound, the effects' tails included.
    void reset();

    // Follows the "expression" parameter and says whether the mode is on. Notes do this by themselves; call it before
    // handing anything to `expression()`.
    bool setExpressionMode();

    // Channels and keys are as hosts send them, `kWildcard` included.
    void noteOn(int channel, int key, double velocity, int noteId = -1);
    void noteTrigger(int key);  // advances the lanes that wait for notes; follows each of the host's note-ons
    void noteOff(int channel, int key);
    void noteChoke(int channel, int key);
    void pitchBend(int channel, float bend);  // of a member channel, in expression mode
    void setSustainPedal(bool down) { notes_.setSustainPedal(down); }
    void allNotesOff() { notes_.allNotesOff(); }
    void allSoundOff();

    // Publishes the state of the last block to the editor.
    void refreshFeed(UiFeed& feed);

private:
    void renderBlock();
    void takeInEdits();
    void auditionPads();
    void applyParameters();
    void takeInTuning();
    void playNotes();
    void modulate(const BlockTime& time);
    void renderVoices();
    void finishBlock();

    float exprBendRange() const { return static_cast<float>(params_.get(kParamExprBendRange)); }

    double sampleRate_ = 44100.0;

    // What the main thread edits.
    LiveParameters params_;
    EngineFlags flags_;
    LaneSettings lanes_;
    MorphFader fader_{params_};
    Snapshots snapshots_{params_, flags_, lanes_, fader_};
    Kit kit_;
    PatternStore patterns_{params_};
    LfoShapeStore lfoShapes_;
    Tuning tuning_;
    SampleStore samples_;
    PostLoadWindow postLoad_;
    std::atomic<std::uint32_t> loadEpoch_{0};
    Mark discontinuity_;

    // What the audio thread runs.
    BlockInputs inputs_;
    Transport transport_;
    NoteInput notes_;
    PadAudition audition_;
    Morph morph_{params_, snapshots_, fader_};
    MotionSeq motion_{lanes_, morph_};
    GlobalLfos lfos_{inputs_.modulation.lfos};
    GlobalModulation modulation_{inputs_, motion_, fader_};
    ControlSmoothing smoothing_{inputs_};
    VoiceBank voices_{inputs_};
    VoiceMixer mixer_{inputs_, params_, notes_, voices_};
    VoiceConfig voiceConfig_{notes_, mixer_};
    ModDisplay modDisplay_{inputs_, modulation_};
    MasterChain master_;
    FeedFrame feedFrame_;

    Block64 outL_, outR_;
    std::uint32_t framesLeft_ = 0;  // of the block above, still to be served
};

}  // namespace virela
