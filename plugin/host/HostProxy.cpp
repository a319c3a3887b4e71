/*
 * Wraps the host's CLAP extensions, which init fetches once and later calls test before use. An
 * absent extension is passed over in silence, while one with gaps is reported through isComplete
 * and log. Calls meant for the main thread are still made from another thread, but a line in the
 * log blames the plug-in.
 */
#include "plugin/host/HostProxy.h"

#include <array>
#include <cstdio>

namespace virela {
namespace {

constexpr size_t kLogLineBytes = 256;
constexpr int kMaxLogLines = 64;  // a fault in every audio callback must not flood the log

}  // namespace

void HostProxy::init() {
    // The log is fetched first, so that a complaint about the thread check below can already reach
    // the host.
    log_ = extension<ClapHostLog>(ClapHostLog::kId);
    threadCheck_ = extension<clap_host_thread_check_t>(CLAP_EXT_THREAD_CHECK);
    params_ = extension<clap_host_params_t>(CLAP_EXT_PARAMS);
    state_ = extension<clap_host_state_t>(CLAP_EXT_STATE);
    gui_ = extension<clap_host_gui_t>(CLAP_EXT_GUI);
    if (threadCheck_ &&
        !isComplete(threadCheck_->is_main_thread && threadCheck_->is_audio_thread, "clap_host_thread_check"))
        threadCheck_ = nullptr;
}

bool HostProxy::isMainThread() const { return !threadCheck_ || threadCheck_->is_main_thread(host_); }

bool HostProxy::isAudioThread() const { return !threadCheck_ || threadCheck_->is_audio_thread(host_); }

void HostProxy::requestCallback() const {
    if (host_ && host_->request_callback) host_->request_callback(host_);
}

bool HostProxy::canUseHostParams() const {
    // The whole record must be complete even though each caller uses one function. Each failed
    // check takes a line from the log's allowance.
    return params_ && isComplete(params_->rescan && params_->clear && params_->request_flush, "clap_host_params");
}

void HostProxy::requestParamFlush() const {
    if (canUseHostParams()) params_->request_flush(host_);
}

void HostProxy::rescanParamValues() const {
    if (!canUseHostParams()) return;
    expectMainThread("params.rescan");
    params_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
}

void HostProxy::markStateDirty() const {
    if (!state_ || !isComplete(state_->mark_dirty != nullptr, "clap_host_state")) return;
    expectMainThread("state.mark_dirty");
    state_->mark_dirty(host_);
}

void HostProxy::requestResize(uint32_t width, uint32_t height) const {
    if (!gui_) return;
    // One missing function is enough to refuse the resize, even if request_resize itself is there.
    const bool complete =
        gui_->resize_hints_changed && gui_->request_resize && gui_->request_show && gui_->request_hide && gui_->closed;
    if (isComplete(complete, "clap_host_gui")) gui_->request_resize(host_, width, height);
}

void HostProxy::hostMisbehaving(std::initializer_list<std::string_view> pieces) const {
    log(LogSeverity::HostMisbehaving, pieces);
}

void HostProxy::pluginMisbehaving(std::initializer_list<std::string_view> pieces) const {
    log(LogSeverity::PluginMisbehaving, pieces);
}

bool HostProxy::isComplete(bool complete, std::string_view record) const {
    if (!complete) hostMisbehaving({record, " is partially implemented"});
    return complete;
}

void HostProxy::expectMainThread(std::string_view call) const {
    if (!isMainThread()) pluginMisbehaving({"The plug-in called ", call, " outside the main thread"});
}

void HostProxy::log(LogSeverity severity, std::initializer_list<std::string_view> pieces) const {
    // The allowance covers both severities together and lasts as long as this object. Relaxed
    // order is enough because the counter guards no other data.
    if (linesLogged_.load(std::memory_order_relaxed) >= kMaxLogLines) return;
    linesLogged_.fetch_add(1, std::memory_order_relaxed);

    std::array<char, kLogLineBytes> line{};
    size_t length = 0;
    // The array starts zeroed and its last byte is held back, so the text stays terminated. After
    // a piece of 250 characters, only 5 of the next one fit.
    for (std::string_view piece : pieces) length += piece.copy(line.data() + length, line.size() - 1 - length);

    if (log_ && log_->log)
        log_->log(host_, severity, line.data());
    else
        std::fprintf(stderr, "%s\n", line.data());
}

}  // namespace virela
