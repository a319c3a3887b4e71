#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "base/Clap.h"

namespace virela {

// The host as the plug-in sees it. A call into an extension that the host lacks does nothing; one into an extension
// with missing functions is logged and does nothing. Nothing here allocates, so the audio thread may use it too.
class HostProxy {
public:
    explicit HostProxy(const clap_host_t* host) : host_(host) {}

    // Fetches the host's extensions, which a host need not hand out before the plug-in's init.
    void init();

    const clap_host_t* host() const { return host_; }
    template <class Extension>
    const Extension* extension(const char* id) const {
        return host_ && host_->get_extension ? static_cast<const Extension*>(host_->get_extension(host_, id)) : nullptr;
    }

    // Both answer true when the host cannot tell.
    bool isMainThread() const;
    bool isAudioThread() const;

    void requestCallback() const;
    bool canUseHostParams() const;
    void requestParamFlush() const;
    void rescanParamValues() const;
    void markStateDirty() const;
    void requestResize(uint32_t width, uint32_t height) const;

    // Each logs the pieces as one line: to the host's log or, without one, to the standard error stream.
    void hostMisbehaving(std::initializer_list<std::string_view> pieces) const;
    void pluginMisbehaving(std::initializer_list<std::string_view> pieces) const;

private:
    bool isComplete(bool complete, std::string_view record) const;
    void expectMainThread(std::string_view call) const;
    void log(LogSeverity severity, std::initializer_list<std::string_view> pieces) const;

    const clap_host_t* host_;
    const ClapHostLog* log_ = nullptr;
    const clap_host_thread_check_t* threadCheck_ = nullptr;
    const clap_host_params_t* params_ = nullptr;
    const clap_host_state_t* state_ = nullptr;
    const clap_host_gui_t* gui_ = nullptr;
    mutable std::atomic<int> linesLogged_{0};
};

}  // namespace virela
