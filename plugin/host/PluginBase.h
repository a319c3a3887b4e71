#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/Clap.h"
#include "plugin/host/HostProxy.h"

namespace virela {

// Turns the C calls of a CLAP host into virtual operations. It checks the arguments, the thread and the order of the
// calls, logs what a host gets wrong, carries on wherever that is safe, and lets no exception reach the host.
// The host's destroy call deletes the object.
class PluginBase {
public:
    PluginBase(const PluginBase&) = delete;
    PluginBase& operator=(const PluginBase&) = delete;
    virtual ~PluginBase() = default;

    const clap_plugin_t* clapPlugin() const { return &plugin_; }

    enum class Thread { Main, Audio, Any };

    // The body of every C entry point: finds the instance, checks the thread and runs `operation(instance)`. A missing
    // instance or an exception gives the zero of the result type, which every CLAP call reads as failure.
    template <class Plugin = PluginBase, class Operation>
    static auto enter(const clap_plugin_t* plugin, std::string_view call, Thread thread, Operation operation) noexcept {
        using Result = std::invoke_result_t<Operation, Plugin&>;
        if (!plugin || !plugin->plugin_data) return Result();
        auto& self = *static_cast<PluginBase*>(plugin->plugin_data);
        try {
            self.checkThread(call, thread);
            return operation(static_cast<Plugin&>(self));
        } catch (...) {
            self.host_.pluginMisbehaving({call, " was ended by an exception"});
            return Result();
        }
    }

protected:
    PluginBase(const clap_plugin_descriptor_t& descriptor, const clap_host_t* host);

    HostProxy& host() { return host_; }
    bool isBeingDestroyed() const { return beingDestroyed_; }

    // Runs the callback in the next main-thread tick, or in destroy if that comes first. Not for the audio thread.
    void runOnMainThread(std::function<void()> callback);

    virtual bool init() = 0;
    virtual bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) = 0;
    virtual bool startProcessing() = 0;
    virtual void stopProcessing() = 0;
    virtual void reset() = 0;
    virtual clap_process_status process(const clap_process_t& process) = 0;
    virtual void onMainThread() = 0;
    // Asked for every id but those of the latency, state, audio-ports, note-ports and params extensions.
    virtual const void* extension(std::string_view id) = 0;
    // The first step of destroy, for hosts that leave the editor open.
    virtual void closeEditor() = 0;

    virtual uint32_t latencyGet() const = 0;

    virtual bool stateSave(const clap_ostream_t& stream) = 0;
    virtual bool stateLoad(const clap_istream_t& stream) = 0;

    virtual uint32_t audioPortsCount(bool isInput) const = 0;
    virtual bool audioPortsInfo(uint32_t index, bool isInput, clap_audio_port_info_t& info) const = 0;
    virtual uint32_t notePortsCount(bool isInput) const = 0;
    virtual bool notePortsInfo(uint32_t index, bool isInput, clap_note_port_info_t& info) const = 0;

    virtual uint32_t paramsCount() const = 0;
    virtual bool paramsInfo(uint32_t index, clap_param_info_t& info) const = 0;
    virtual bool paramsValue(clap_id id, double& value) const = 0;
    virtual bool paramsValueToText(clap_id id, double value, char* out, uint32_t capacity) const = 0;
    virtual bool paramsTextToValue(clap_id id, const char* text, double& value) const = 0;
    virtual void paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out) = 0;

private:
    struct Calls;

    void checkThread(std::string_view call, Thread thread) const;
    bool expect(bool condition, std::string_view complaint) const;
    bool given(const void* argument) const { return expect(argument != nullptr, "The host passed a null argument"); }
    void deactivate();
    void runQueuedCallbacks();

    HostProxy host_;
    clap_plugin_t plugin_;
    bool initialised_ = false;
    bool beingDestroyed_ = false;
    std::atomic<bool> active_{false};
    std::atomic<bool> started_{false};
    std::mutex callbacksMutex_;
    std::vector<std::function<void()>> callbacks_;
};

}  // namespace virela
