#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "base/Atomics.h"
#include "base/Clap.h"
#include "model/Parameters.h"

namespace virela {

class SynthEngine;

// What the host has to be told about each parameter, and what it did to them. Any thread may leave news here; the
// audio callback and the parameter flush turn it into output events.
class HostParams {
public:
    explicit HostParams(const SynthEngine& engine) : engine_(engine) {}

    // The page set the value. The host hears it inside a gesture, which stays open while the parameter is `held` and
    // for a moment after the last edit. Host values for a held parameter are refused.
    void publishPageEdit(int index, bool held);
    void releaseHeld();
    bool isHeldInEditor(int index) const { return params_[index].heldInEditor.load(); }
    void prolongGesture(int index);

    // The plug-in changed the value itself, so the host must not record it.
    void reportChange(int index) { post(params_[index].hostValueChanged); }
    void forgetReportedChanges();
    // The host's own event had another result than it expects.
    void echoValue(int index) { post(params_[index].hostValueEcho); }

    // The parameters that the host or a MIDI controller has moved, which undo leaves alone.
    void markTouched(int index) { params_[index].touched.raise(); }
    bool isTouched(int index) const { return params_[index].touched.isRaised(); }
    void clearTouched();

    // `frames` is the audio that has passed since the last call. When no audio runs there is none, and gestures end
    // without waiting for it.
    void emitOutputEvents(const clap_output_events_t* out, std::optional<std::uint32_t> frames);

private:
    struct Param {
        Mark pageEditPending;
        Mark hostValueChanged;
        Mark hostValueEcho;
        Mark touched;
        Shared<bool> heldInEditor;
        bool gestureOpen = false;  // belongs to the thread that emits
        std::atomic<std::uint32_t> gestureCountdown{0};

        bool countDown(std::uint32_t frames);
    };

    void post(Mark& news);
    void pushValue(const clap_output_events_t* out, int index, std::uint32_t flags) const;
    void setGestureOpen(const clap_output_events_t* out, int index, bool open);

    const SynthEngine& engine_;
    PerParam<Param> params_;
    Mark anyNews_;  // spares most callbacks the sweep
    int openGestures_ = 0;
};

}  // namespace virela
