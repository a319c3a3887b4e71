/*
 * Answers a CLAP plug-in's calls to its host from static tables of captureless functions. Each one
 * that needs the object finds it through `host_data`, then counts, stores or raises a mark for the
 * owner to read later. The thread checks combine a thread-local count of open scopes with the id
 * of the constructing thread. Timers that the plug-in registers wait in a queue, which
 * `fireTimers` polls, and report through `onTimer`.
 */
#include "tools/hosting/HostServices.h"

#include <string_view>
#include <utility>

namespace virela::hosting {
namespace {

// A count and not a flag, so that scopes may nest: the thread stops being the audio thread when
// the last of them ends.
thread_local int audioThreadScopes = 0;

HostServices& servicesOf(const clap_host_t* host) { return *static_cast<HostServices*>(host->host_data); }

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

HostServices::AudioThreadScope::AudioThreadScope() { ++audioThreadScopes; }
HostServices::AudioThreadScope::~AudioThreadScope() { --audioThreadScopes; }

HostServices::HostServices(bool offersTimers) : offersTimers_(offersTimers) {
    host_.clap_version = kClapVersion;
    // The plug-in gets back to this object through this pointer, so the object must stay at one
    // address while the plug-in lives.
    host_.host_data = this;
    host_.name = "virela-host";
    host_.vendor = "Tavros";
    host_.url = "";
    host_.version = "1";
    host_.get_extension = extension;
    host_.request_restart = host_.request_process = [](const clap_host_t*) {};
    host_.request_callback = [](const clap_host_t* host) { servicesOf(host).callbackWanted.raise(); };
}

const void* HostServices::extension(const clap_host_t* asked, const char* id) {
    using Host = const clap_host_t*;
    static constexpr ClapHostLog kLog{[](Host host, LogSeverity, const char* message) {
        // The plug-in may log from the audio thread while the main thread is in `takeLog`, so both
        // hold this lock.
        const std::scoped_lock lock(servicesOf(host).logMutex_);
        servicesOf(host).log_.emplace_back(message);
    }};
    static constexpr clap_host_thread_check_t kThreadCheck{
        [](Host host) { return audioThreadScopes == 0 && std::this_thread::get_id() == servicesOf(host).mainThread_; },
        [](Host) { return audioThreadScopes > 0; }};
    static constexpr clap_host_params_t kParams{[](Host host, clap_param_rescan_flags) { ++servicesOf(host).rescans; },
                                                [](Host, clap_id, clap_param_clear_flags) {},
                                                [](Host host) { servicesOf(host).flushWanted.raise(); }};
    static constexpr clap_host_state_t kState{[](Host host) { ++servicesOf(host).dirtyMarks; }};
    static constexpr clap_host_gui_t kGui{[](Host) {},
                                          [](Host host, std::uint32_t width, std::uint32_t height) {
                                              servicesOf(host).requestedSize = {width, height};
                                              return true;
                                          },
                                          [](Host) { return false; }, [](Host) { return false; }, [](Host, bool) {}};
    static constexpr clap_host_timer_support_t kTimers{[](Host host, std::uint32_t periodMs, clap_id* timer) {
                                                           *timer = servicesOf(host).startTimer(periodMs);
                                                           ++servicesOf(host).timersRegistered;
                                                           return true;
                                                       },
                                                       [](Host host, clap_id timer) {
                                                           // Erasing the entry also destroys the timer. A
                                                           // second call with the same id finds nothing,
                                                           // returns false and adds 0 to the count.
                                                           const bool known = servicesOf(host).timers_.erase(timer) > 0;
                                                           servicesOf(host).timersUnregistered += known;
                                                           return known;
                                                       }};

    const std::pair<std::string_view, const void*> extensions[] = {
        {ClapHostLog::kId, &kLog},   {CLAP_EXT_THREAD_CHECK, &kThreadCheck},
        {CLAP_EXT_PARAMS, &kParams}, {CLAP_EXT_STATE, &kState},
        {CLAP_EXT_GUI, &kGui},       {CLAP_EXT_TIMER_SUPPORT, &kTimers}};
    // The names are compared as text, and an unknown id ends in null.
    for (const auto& [name, record] : extensions)
        if (name == id) return name != CLAP_EXT_TIMER_SUPPORT || servicesOf(asked).offersTimers_ ? record : nullptr;
    return nullptr;
}

std::vector<std::string> HostServices::takeLog() {
    const std::scoped_lock lock(logMutex_);
    return std::exchange(log_, {});
}

clap_id HostServices::startTimer(std::uint32_t periodMs) {
    // Ids count up from 1, so an unregistered timer's id is not handed to the next one.
    const clap_id id = ++lastTimer_;
    // `onTimer` is looked up when the timer fires, so a plug-in may register timers in its `init`,
    // before HostedPlugin has set the function.
    timers_[id] = timerQueue_.start(now(), std::chrono::milliseconds(periodMs), [this, id] { onTimer(id); });
    return id;
}

void HostServices::fireTimers() { timerQueue_.fireDue(now()); }

}  // namespace virela::hosting
