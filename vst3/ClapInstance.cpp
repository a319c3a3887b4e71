#include "vst3/ClapInstance.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace virela::vst3 {
ClapInstance::ClapInstance(const clap_plugin_factory_t& factory)
    : host_{.clap_version = kClapVersion,
            .host_data = this,
            .name = "VST3",
            .vendor = "",
            .url = "",
            .version = "1",
            .get_extension = hostExtension,
            .request_restart = [](const clap_host_t*) {},
            .request_process = [](const clap_host_t*) {},
            .request_callback = [](const clap_host_t* host) { from(host).requests_.callback.raise(); }} {
    plugin_ = factory.create_plugin(&factory, &host_, factory.get_plugin_descriptor(&factory, 0)->id);
    if (!plugin_ || !plugin_->init(plugin_)) {
        if (plugin_) plugin_->destroy(plugin_);
        throw std::runtime_error("the instrument could not be created");
    }
    params_ = &extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
}

ClapInstance::~ClapInstance() {
    deactivate();
    plugin_->destroy(plugin_);
}

const void* ClapInstance::hostExtension(const clap_host_t*, const char* id) {
    using Host = const clap_host_t*;
    static constexpr clap_host_params_t kParams{
        .rescan =
            [](Host host, clap_param_rescan_flags flags) {
                ClapInstance& self = from(host);
                if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0 && self.onValuesRescan) self.onValuesRescan();
                self.requests_.rescan.raise();
            },
        .clear = [](Host, clap_id, clap_param_clear_flags) {},
        .request_flush =
            [](Host host) {
                ClapInstance& self = from(host);
                if (self.onFlushRequest) self.onFlushRequest();
                self.requests_.flush.raise();
            }};
    static constexpr clap_host_state_t kState{.mark_dirty = [](Host host) { from(host).requests_.dirty.raise(); }};
    static constexpr clap_host_gui_t kGui{.resize_hints_changed = [](Host) {},
                                          .request_resize =
                                              [](Host host, std::uint32_t width, std::uint32_t height) {
                                                  const auto resize = from(host).onResizeRequest;
                                                  return resize && resize(width, height);
                                              },
                                          .request_show = [](Host) { return false; },
                                          .request_hide = [](Host) { return false; },
                                          .closed = [](Host, bool) {}};
    static constexpr clap_host_timer_support_t kTimers{
        .register_timer =
            [](Host host, std::uint32_t milliseconds, clap_id* timer) {
                ClapInstance& self = from(host);
                const std::chrono::milliseconds period(milliseconds);
                *timer = self.nextTimerId_++;
                self.timers_[*timer] = {period, Clock::now() + period};
                return true;
            },
        .unregister_timer = [](Host host, clap_id timer) { return from(host).timers_.erase(timer) > 0; }};

    const std::string_view wanted = id;
    if (wanted == CLAP_EXT_PARAMS) return &kParams;
    if (wanted == CLAP_EXT_STATE) return &kState;
    if (wanted == CLAP_EXT_GUI) return &kGui;
    if (wanted == CLAP_EXT_TIMER_SUPPORT) return &kTimers;
    return nullptr;
}

// Some hosts send the first buffer without a word about processing, at any moment after the activation.
bool ClapInstance::activate(double sampleRate, std::uint32_t maxFrames) {
    deactivate();
    putOffFlushes();
    active_.store(plugin_->activate(plugin_, sampleRate, 1, maxFrames));
    return isActive();
}

void ClapInstance::deactivate() {
    if (!active_.exchange(false)) return;
    // A flush or a buffer of the other thread may still hold the instrument.
    for (stopProcessing(); run_.load() != Run::Stopped; stopProcessing()) std::this_thread::yield();
    plugin_->deactivate(plugin_);
}

// The thread that processes must never wait on another, so a buffer that begins during another thread's flush fails.
// The bridge makes sure that a save never flushes while buffers come.
bool ClapInstance::beginRendering() {
    if (!isActive()) return false;
    for (Run seen = run_.load();;) {
        if (!isStarted(seen) && seen != Run::Stopped && seen != Run::Starting) return false;
        if (!run_.compare_exchange_weak(seen, Run::Rendering)) continue;
        if (isStarted(seen) || plugin_->start_processing(plugin_)) return true;
        run_ = Run::Stopped;
        return false;
    }
}

void ClapInstance::endRendering() {
    holdsEnded_.store(holdsEnded_.load() + 1);
    run_ = Run::Processing;
}

// The thread that processes may ask for the stop, and must not wait on the main thread's flush for it.
void ClapInstance::stopProcessing() {
    for (Run seen = run_.load();;) {
        if (isStarted(seen) && run_.compare_exchange_weak(seen, Run::Flushing)) break;
        if (seen == Run::Flushing && run_.compare_exchange_weak(seen, Run::StoppingAfterFlush)) {
            startAfterFlush_.store(false);
            return;
        }
        if (seen == Run::Starting && run_.compare_exchange_weak(seen, Run::Stopped)) return;
        if (seen == Run::Stopped || seen == Run::StoppingAfterFlush) return;
        if (seen == Run::Rendering) {  // on a thread that does not process, which may wait for the buffer
            std::this_thread::yield();
            seen = run_.load();
        }
    }
    plugin_->stop_processing(plugin_);
    run_ = Run::Stopped;
}

void ClapInstance::pauseProcessing() {
    putOffSince_.store(Clock::now().time_since_epoch().count());
    if (Run seen = Run::Processing; run_.compare_exchange_strong(seen, Run::Pausing) || putsOffFlushes(seen)) return;
    stopProcessing();
}

// A flush under way makes the start as it ends, unless a stop came after it. Whichever of the two sees the other's
// part takes the start.
void ClapInstance::announceProcessing() {
    if (!isActive()) return;
    for (Run seen = run_.load();; seen = run_.load()) {
        if (seen == Run::Pausing && run_.compare_exchange_strong(seen, Run::Processing)) return;
        if (seen == Run::Stopped) {
            putOffSince_.store(Clock::now().time_since_epoch().count());
            if (run_.compare_exchange_strong(seen, Run::Starting)) return;
            continue;
        }
        if (!isFlushing(seen)) {
            if (seen == Run::Pausing) continue;
            return;
        }
        startAfterFlush_.store(true);
        if (isFlushing(run_.load()) || !startAfterFlush_.exchange(false)) return;
    }
}

// While the instrument is active and stopped, a buffer may come at once after a stop or an activation, whoever made it.
bool ClapInstance::isStopped() const {
    const Run run = run_.load();
    if (run == Run::Stopped) return !isActive() || hasPutOffLasted();
    return putsOffFlushes(run) && hasPutOffLasted();
}

bool ClapInstance::putsOffFlushes() const {
    const Run run = run_.load();
    if (putsOffFlushes(run)) return true;
    return run == Run::Stopped && isActive() && !(hasPutOffLasted() && haveEditFlushesBeenSpaced());
}

bool ClapInstance::hasLasted(const Shared<Clock::rep>& since) {
    return Clock::now().time_since_epoch().count() - since.load() >= Clock::duration(kFlushesPutOffFor).count();
}

bool ClapInstance::flushIfStopped(const clap_input_events_t& in, const clap_output_events_t& out,
                                  const WhileHeld& whileHeld, For purpose) {
    if (!holdIfStopped(purpose)) return false;
    flush(in, out, whileHeld);
    return true;
}

// Flushes put off go ahead once that has lasted, and a stop that was put off is made. A restart, a buffer and a flush
// put off anew, all between the look at the clock and the hold, are let be; a stop that came meanwhile is made.
bool ClapInstance::holdIfStopped(For purpose) {
    const bool waitsForBuffers = purpose == For::Edit && isActive();
    if (waitsForBuffers && !(hasPutOffLasted() && haveEditFlushesBeenSpaced())) return false;
    if (hold(Run::Stopped)) {
        if (Run seen = Run::Flushing;
            waitsForBuffers && !hasPutOffLasted() && run_.compare_exchange_strong(seen, Run::Stopped)) {
            if (startAfterFlush_.exchange(false)) {
                putOffFlushes();
                seen = Run::Stopped;
                run_.compare_exchange_strong(seen, Run::Starting);
            }
            return false;
        }
        noteHeldByAnotherThread();
        return true;
    }
    const Run putOff = run_.load();
    if (!putsOffFlushes(putOff) || !hasPutOffLasted() || !hold(putOff)) return false;
    if (Run seen = Run::Flushing; !hasPutOffLasted() && run_.compare_exchange_strong(seen, putOff)) return false;
    if (putOff == Run::Pausing) {
        plugin_->stop_processing(plugin_);
        heldFrom_ = Run::Stopped;
    }
    noteHeldByAnotherThread();
    return true;
}

void ClapInstance::noteHeldByAnotherThread() {
    if (isActive()) heldByAnotherThreadSince_.store(Clock::now().time_since_epoch().count());
}

bool ClapInstance::holdUnlessProcessing() { return hold(Run::Stopped) || hold(Run::Pausing) || hold(Run::Starting); }

bool ClapInstance::hold(Run from) {
    Run seen = from;
    if (!run_.compare_exchange_strong(seen, Run::Flushing)) return false;
    heldFrom_ = from;
    return true;
}

bool ClapInstance::flushBetweenBuffers(const clap_input_events_t& in, const clap_output_events_t& out,
                                       const WhileHeld& whileHeld) {
    if (!holdIfStopped(For::Save) && !claimBetweenBuffers() && !holdIfStopped(For::Save)) return false;
    flush(in, out, whileHeld);
    return true;
}

// A buffer takes no longer than its own length to render, and a flush of the other thread less, so the wait is short.
bool ClapInstance::claimBetweenBuffers() {
    for (Run seen = run_.load();; seen = run_.load()) {
        const bool buffersMayCome = isStarted(seen) || seen == Run::Starting;
        if (buffersMayCome && hold(seen)) {
            noteHeldByAnotherThread();
            return true;
        }
        if (!buffersMayCome && seen != Run::Rendering && !isFlushing(seen)) return false;
        std::this_thread::yield();
    }
}

void ClapInstance::waitWhileHeld() const {
    const std::uint64_t ended = holdsEnded_.load();
    while (isHeld(run_.load()) && holdsEnded_.load() == ended) std::this_thread::yield();
}

// A stop that came meanwhile is made here, on whichever thread flushed, while the instrument is still held.
void ClapInstance::flush(const clap_input_events_t& in, const clap_output_events_t& out, const WhileHeld& whileHeld) {
    if (whileHeld) whileHeld();
    params_->flush(plugin_, &in, &out);
    holdsEnded_.store(holdsEnded_.load() + 1);
    Run after = heldFrom_;
    if (Run seen = Run::Flushing; !run_.compare_exchange_strong(seen, after)) {
        if (isStarted(after)) plugin_->stop_processing(plugin_);
        after = Run::Stopped;
        run_ = after;
    }
    if (after == Run::Stopped && startAfterFlush_.exchange(false)) {
        putOffSince_.store(Clock::now().time_since_epoch().count());
        Run seen = Run::Stopped;
        run_.compare_exchange_strong(seen, Run::Starting);
    }
}

void ClapInstance::runDueTimers() {
    const Clock::time_point now = Clock::now();
    // A callback may add and remove timers, so the next one is looked up afresh.
    for (auto next = timers_.begin(); next != timers_.end();) {
        const clap_id id = next->first;
        if (Timer& timer = next->second; timer.due <= now) {
            timer.due = std::max(timer.due + timer.period, now);
            extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT).on_timer(plugin_, id);
        }
        next = timers_.upper_bound(id);
    }
}

}  // namespace virela::vst3
