#pragma once

#include <optional>

#include "base/Atomics.h"
#include "plugin/PluginCore.h"
#include "plugin/commands/EditorSession.h"
#include "plugin/host/AudioCallback.h"
#include "plugin/host/PluginBase.h"

namespace virela {

// One instance of the instrument, as a CLAP host sees it. It passes each call to the component that does the work.
// Everything that the audio thread touches is part of this one allocation.
class CLAPPlugin final : public PluginBase {
public:
    CLAPPlugin(const clap_plugin_descriptor_t& descriptor, const clap_host_t* clapHost);
    ~CLAPPlugin() override;

    EditorSession& editorSession() { return editorSession_; }
    // Every timer of the instance: the seeding's own and the editor's.
    void onTimer(clap_id timer);

private:
    bool init() override;
    bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) override;
    bool startProcessing() override;
    void stopProcessing() override;
    void reset() override;
    clap_process_status process(const clap_process_t& process) override;
    void onMainThread() override;
    const void* extension(std::string_view id) override;
    void closeEditor() override;

    uint32_t latencyGet() const override;

    bool stateSave(const clap_ostream_t& stream) override;
    bool stateLoad(const clap_istream_t& stream) override;

    uint32_t audioPortsCount(bool isInput) const override;
    bool audioPortsInfo(uint32_t index, bool isInput, clap_audio_port_info_t& info) const override;
    uint32_t notePortsCount(bool isInput) const override;
    bool notePortsInfo(uint32_t index, bool isInput, clap_note_port_info_t& info) const override;

    uint32_t paramsCount() const override;
    bool paramsInfo(uint32_t index, clap_param_info_t& info) const override;
    bool paramsValue(clap_id id, double& value) const override;
    bool paramsValueToText(clap_id id, double value, char* out, uint32_t capacity) const override;
    bool paramsTextToValue(clap_id id, const char* text, double& value) const override;
    void paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out) override;

    void rescanAfterLoad();
    void continueSeeding();
    void stopSeedTimer();

    PluginCore core_;
    AudioCallback audio_{core_};
    EditorSession editorSession_{core_};
    const PerParam<double> normalizedDefaults_;  // the default patch's values, which hosts reset to
    Mark fullStatePushWanted_;
    Shared<bool> paramsRescanWanted_;
    std::optional<clap_id> seedTimer_;
    int seedFallbackCallbacks_ = 0;
};

}  // namespace virela
