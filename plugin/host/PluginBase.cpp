/*
 * C entry points recover their object from `plugin_data` through `PluginBase::enter` and pass the
 * call to a virtual operation of the derived class. The flags `initialised_`, `active_` and
 * `started_` record how far the host has come in the order init, activate, start_processing,
 * process, and back through stop_processing and deactivate to destroy. A call out of order is
 * reported through `host_` and then repaired, ignored or refused. Work queued with
 * `runOnMainThread` waits in `callbacks_` behind a mutex until on_main_thread or destroy runs it.
 */
#include "plugin/host/PluginBase.h"

#include <utility>

namespace virela {

// The functions that the host calls.
struct PluginBase::Calls {
    using Plugin = const clap_plugin_t*;

    static bool CLAP_ABI init(Plugin plugin) noexcept {
        // Declared as `Any` because the thread check asks `host_`, which is only set up inside, by
        // `host_.init()`. The real check follows by hand right after that.
        return enter(plugin, "init", Thread::Any, [](PluginBase& self) {
            if (!self.expect(!self.initialised_, "The host initialised the plug-in twice")) return true;
            self.host_.init();
            self.checkThread("init", Thread::Main);
            // A failed init leaves the flag false, so another init call runs the whole sequence
            // again, while one after a success just returns true.
            return self.initialised_ = self.init();
        });
    }

    // The flag is set first so that whatever the later steps trigger can ask `isBeingDestroyed()`.
    // The queued callbacks run here and not in the destructor, because by then the derived part
    // that they may use would be gone.
    static void CLAP_ABI destroy(Plugin plugin) noexcept {
        enter(plugin, "destroy", Thread::Main, [](PluginBase& self) {
            self.beingDestroyed_ = true;
            self.closeEditor();
            if (!self.expect(!self.active_, "The host destroyed an active plug-in")) self.deactivate();
            self.runQueuedCallbacks();
        });
        // Stands outside `enter` for two reasons: the object is deleted even if a step above
        // threw, and the exception handler in `enter` still needs `self.host_`. `plugin` points
        // into the object, so it dangles after this line.
        if (plugin) delete static_cast<PluginBase*>(plugin->plugin_data);
    }

    // A missing init is only reported. A second activate first runs `deactivate()`, so the virtual
    // `activate` starts with `active_` and `started_` both false.
    static bool CLAP_ABI activate(Plugin plugin, double sampleRate, uint32_t minFrames, uint32_t maxFrames) noexcept {
        return enter(plugin, "activate", Thread::Main, [&](PluginBase& self) {
            self.expect(self.initialised_, "The host activated the plug-in before init");
            if (!self.expect(!self.active_, "The host activated the plug-in twice")) self.deactivate();
            const bool active = self.activate(sampleRate, minFrames, maxFrames);
            // Set only after the virtual call has returned, so an exception in it leaves the
            // plug-in inactive.
            self.active_ = active;
            return active;
        });
    }

    static void CLAP_ABI deactivate(Plugin plugin) noexcept {
        enter(plugin, "deactivate", Thread::Main, [](PluginBase& self) {
            if (self.expect(self.active_, "The host deactivated an inactive plug-in")) self.deactivate();
        });
    }

    static bool CLAP_ABI startProcessing(Plugin plugin) noexcept {
        // A repeated start skips the virtual call and answers true, since `started_` still holds
        // the result of the first. If the virtual call refuses, the flag stays false and the host
        // may try again.
        return enter(plugin, "start_processing", Thread::Audio, [](PluginBase& self) {
            if (!self.expect(self.active_, "The host started processing on an inactive plug-in")) return false;
            if (self.expect(!self.started_, "The host started processing twice"))
                self.started_ = self.startProcessing();
            return self.started_.load();
        });
    }

    static void CLAP_ABI stopProcessing(Plugin plugin) noexcept {
        enter(plugin, "stop_processing", Thread::Audio, [](PluginBase& self) {
            // `exchange` reads and clears the flag in one step. `PluginBase::deactivate` does the
            // same from the main thread, so one start leads to at most one virtual
            // `stopProcessing`.
            if (self.expect(self.started_.exchange(false), "The host stopped processing twice")) self.stopProcessing();
        });
    }

    static void CLAP_ABI reset(Plugin plugin) noexcept {
        enter(plugin, "reset", Thread::Audio, [](PluginBase& self) {
            if (self.expect(self.active_, "The host reset an inactive plug-in")) self.reset();
        });
    }

    static clap_process_status CLAP_ABI process(Plugin plugin, const clap_process_t* process) noexcept {
        // A null argument or an inactive plug-in refuses the block, but a forgotten
        // start_processing is only reported and the block is still processed. The return type is
        // spelled out because `CLAP_PROCESS_ERROR` is an enumerator and the other branch is a
        // `clap_process_status`.
        return enter(plugin, "process", Thread::Audio, [&](PluginBase& self) -> clap_process_status {
            if (!self.given(process) || !self.expect(self.active_, "The host called process on an inactive plug-in"))
                return CLAP_PROCESS_ERROR;
            self.expect(self.started_, "The host called process without start_processing");
            return self.process(*process);
        });
    }

    static void CLAP_ABI onMainThread(Plugin plugin) noexcept {
        enter(plugin, "on_main_thread", Thread::Main, [](PluginBase& self) {
            // Queued callbacks come first, so `onMainThread` already sees what they changed.
            self.runQueuedCallbacks();
            self.onMainThread();
        });
    }

    static uint32_t CLAP_ABI latencyGet(Plugin plugin) noexcept {
        return enter(plugin, "latency.get", Thread::Main, [](PluginBase& self) { return self.latencyGet(); });
    }

    static bool CLAP_ABI stateSave(Plugin plugin, const clap_ostream_t* stream) noexcept {
        // `given` has to stand left of `&&`: it stops the evaluation before a null pointer is
        // dereferenced. The other entry points that turn a pointer into a reference rely on the
        // same order.
        return enter(plugin, "state.save", Thread::Main,
                     [&](PluginBase& self) { return self.given(stream) && self.stateSave(*stream); });
    }

    static bool CLAP_ABI stateLoad(Plugin plugin, const clap_istream_t* stream) noexcept {
        return enter(plugin, "state.load", Thread::Main,
                     [&](PluginBase& self) { return self.given(stream) && self.stateLoad(*stream); });
    }

    static uint32_t CLAP_ABI audioPortsCount(Plugin plugin, bool isInput) noexcept {
        return enter(plugin, "audio_ports.count", Thread::Main,
                     [&](PluginBase& self) { return self.audioPortsCount(isInput); });
    }

    static bool CLAP_ABI audioPortsInfo(Plugin plugin, uint32_t index, bool isInput,
                                        clap_audio_port_info_t* info) noexcept {
        return enter(plugin, "audio_ports.get", Thread::Main,
                     [&](PluginBase& self) { return self.given(info) && self.audioPortsInfo(index, isInput, *info); });
    }

    static uint32_t CLAP_ABI notePortsCount(Plugin plugin, bool isInput) noexcept {
        return enter(plugin, "note_ports.count", Thread::Main,
                     [&](PluginBase& self) { return self.notePortsCount(isInput); });
    }

    static bool CLAP_ABI notePortsInfo(Plugin plugin, uint32_t index, bool isInput,
                                       clap_note_port_info_t* info) noexcept {
        return enter(plugin, "note_ports.get", Thread::Main,
                     [&](PluginBase& self) { return self.given(info) && self.notePortsInfo(index, isInput, *info); });
    }

    static uint32_t CLAP_ABI paramsCount(Plugin plugin) noexcept {
        return enter(plugin, "params.count", Thread::Main, [](PluginBase& self) { return self.paramsCount(); });
    }

    static bool CLAP_ABI paramsInfo(Plugin plugin, uint32_t index, clap_param_info_t* info) noexcept {
        return enter(plugin, "params.get_info", Thread::Main,
                     [&](PluginBase& self) { return self.given(info) && self.paramsInfo(index, *info); });
    }

    static bool CLAP_ABI paramsValue(Plugin plugin, clap_id id, double* value) noexcept {
        return enter(plugin, "params.get_value", Thread::Main,
                     [&](PluginBase& self) { return self.given(value) && self.paramsValue(id, *value); });
    }

    static bool CLAP_ABI paramsValueToText(Plugin plugin, clap_id id, double value, char* out,
                                           uint32_t capacity) noexcept {
        return enter(plugin, "params.value_to_text", Thread::Main, [&](PluginBase& self) {
            return self.given(out) && self.paramsValueToText(id, value, out, capacity);
        });
    }

    static bool CLAP_ABI paramsTextToValue(Plugin plugin, clap_id id, const char* text, double* value) noexcept {
        return enter(plugin, "params.text_to_value", Thread::Main, [&](PluginBase& self) {
            return self.given(text) && self.given(value) && self.paramsTextToValue(id, text, *value);
        });
    }

    static void CLAP_ABI paramsFlush(Plugin plugin, const clap_input_events_t* in,
                                     const clap_output_events_t* out) noexcept {
        enter(plugin, "params.flush", Thread::Any, [&](PluginBase& self) {
            // The right thread depends on the state: CLAP flushes an active plug-in on the audio
            // thread and an inactive one on the main thread. `enter` therefore gets `Any`, and the
            // check is made here.
            self.checkThread("params.flush", self.active_ ? Thread::Audio : Thread::Main);
            self.paramsFlush(in, out);
        });
    }

    static const void* CLAP_ABI getExtension(Plugin plugin, const char* id) noexcept {
        // The host keeps the pointers it is given, so these tables need static storage; a local
        // table would be gone on return.
        static constexpr clap_plugin_latency_t kLatency{latencyGet};
        static constexpr clap_plugin_state_t kState{stateSave, stateLoad};
        static constexpr clap_plugin_audio_ports_t kAudioPorts{audioPortsCount, audioPortsInfo};
        static constexpr clap_plugin_note_ports_t kNotePorts{notePortsCount, notePortsInfo};
        static constexpr clap_plugin_params_t kParams{paramsCount,       paramsInfo,        paramsValue,
                                                      paramsValueToText, paramsTextToValue, paramsFlush};
        static constexpr std::pair<std::string_view, const void*> kStandardExtensions[] = {
            {CLAP_EXT_LATENCY, &kLatency},      {CLAP_EXT_STATE, &kState},   {CLAP_EXT_AUDIO_PORTS, &kAudioPorts},
            {CLAP_EXT_NOTE_PORTS, &kNotePorts}, {CLAP_EXT_PARAMS, &kParams},
        };
        return enter(plugin, "get_extension", Thread::Any, [&](PluginBase& self) -> const void* {
            // Must come before the loop, because comparing a `string_view` with a null `char*` is
            // undefined. The comparison goes by characters, not by address.
            if (!self.given(id)) return nullptr;
            for (const auto& [standardId, record] : kStandardExtensions)
                if (standardId == id) return record;
            return self.extension(id);
        });
    }
};

// The table stores the address of the descriptor and of this object. The descriptor must therefore
// outlive the plug-in, and the object must never move.
PluginBase::PluginBase(const clap_plugin_descriptor_t& descriptor, const clap_host_t* host)
    : host_(host),
      plugin_{.desc = &descriptor,
              .plugin_data = this,
              .init = Calls::init,
              .destroy = Calls::destroy,
              .activate = Calls::activate,
              .deactivate = Calls::deactivate,
              .start_processing = Calls::startProcessing,
              .stop_processing = Calls::stopProcessing,
              .reset = Calls::reset,
              .process = Calls::process,
              .get_extension = Calls::getExtension,
              .on_main_thread = Calls::onMainThread} {}

// The callback is queued before the host is asked, so the tick that follows finds it. The inner
// scope releases the mutex first; a host that answered with on_main_thread at once would otherwise
// lock it twice on one thread.
void PluginBase::runOnMainThread(std::function<void()> callback) {
    {
        const std::lock_guard lock(callbacksMutex_);
        callbacks_.push_back(std::move(callback));
    }
    host_.requestCallback();
}

void PluginBase::runQueuedCallbacks() {
    std::vector<std::function<void()>> due;
    {
        const std::lock_guard lock(callbacksMutex_);
        // Swapping the list out lets the callbacks run without the lock, so they may call
        // `runOnMainThread` themselves. What they add waits for the next run and does not extend
        // this loop.
        due.swap(callbacks_);
    }
    for (const auto& callback : due) callback();
}

// Shared by deactivate, a repeated activate and destroy. There is no virtual counterpart: the
// derived class hears of it only through `stopProcessing`, which then runs on the main thread, and
// only if processing was still on.
void PluginBase::deactivate() {
    if (started_.exchange(false)) stopProcessing();
    active_ = false;
}

// Only reports; the call goes ahead on the wrong thread too. `Any` passes both tests.
void PluginBase::checkThread(std::string_view call, Thread thread) const {
    if (thread == Thread::Main && !host_.isMainThread())
        host_.hostMisbehaving({"The host called ", call, " outside the main thread"});
    if (thread == Thread::Audio && !host_.isAudioThread())
        host_.hostMisbehaving({"The host called ", call, " outside the audio thread"});
}

// Hands the condition back, so a caller can branch on it or, by ignoring it, just log the
// complaint.
bool PluginBase::expect(bool condition, std::string_view complaint) const {
    if (!condition) host_.hostMisbehaving({complaint});
    return condition;
}

}  // namespace virela
