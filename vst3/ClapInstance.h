#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>

#include "base/Atomics.h"
#include "base/Clap.h"

namespace virela::vst3 {

// The instrument, hosted through its CLAP interface. Its requests may come from any thread, so they are only marked
// here and served later on the main thread.
class ClapInstance {
public:
    // A host that stops on the thread that processes may start again at once, with only a moment between the two
    // calls, and one that starts on another thread sends the first buffer soon after. A stop that has lasted this long
    // is no restart, and a start no sign of buffers to come: longer than a busy system keeps a thread from running.
    static constexpr std::chrono::milliseconds kFlushesPutOffFor{250};

    struct Requests {
        Mark callback, flush, rescan, dirty;
    };

    // Throws when the instrument cannot be made.
    explicit ClapInstance(const clap_plugin_factory_t& factory);
    ~ClapInstance();
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const clap_plugin_t* plugin() const { return plugin_; }
    const clap_plugin_params_t& params() const { return *params_; }
    template <typename Extension>
    const Extension& extension(const char* id) const {
        return *static_cast<const Extension*>(plugin_->get_extension(plugin_, id));
    }

    Requests& requests() { return requests_; }

    // Main thread.
    bool activate(double sampleRate, std::uint32_t maxFrames);
    void deactivate();
    bool isActive() const { return active_.load(); }
    void runDueTimers();
    std::function<bool(std::uint32_t width, std::uint32_t height)> onResizeRequest;
    // The instrument asks for a flush as it changes a value by itself, before the request is marked. Any thread.
    std::function<void()> onFlushRequest;
    // The instrument tells of new values as a whole, as it does once it has reloaded a state of its own. Main thread.
    std::function<void()> onValuesRescan;

    // The thread that processes, around each buffer that is rendered. Beginning starts processing when it has not
    // started yet, and fails at once while the instrument is inactive or another thread's flush holds it.
    bool beginRendering();
    void endRendering();
    // Either thread. Never waits for a flush of the main thread: the flush stops processing as it ends.
    void stopProcessing();
    // The thread that processes, whose host may start again at once. Until the stop has lasted, no other thread's flush
    // takes the instrument, so the buffer after a restart never finds it held; then the first flush makes the stop.
    void pauseProcessing();
    // Either thread: buffers are to come. Takes back a stop that has not been made yet, or puts off other threads'
    // flushes until the first buffer, which starts processing, or until none has come for a while.
    void announceProcessing();
    // Main thread: the host has stopped processing, and may start again on another thread at once.
    void putOffFlushes() { putOffSince_.store(Clock::now().time_since_epoch().count()); }
    // True until processing starts, and again once it has stopped, or flushes have been put off for a while.
    bool isStopped() const;
    // Buffers may come at once, and flushes wait for them.
    bool putsOffFlushes() const;
    bool isRendering() const { return run_.load() == Run::Rendering; }

    // Exchanges events with the instrument, unless it is processing and does so by itself. `whileHeld` runs first, once
    // the instrument is held. The thread that processes holds the instrument first, and then may change the events
    // before it flushes them.
    using WhileHeld = std::function<void()>;
    // A save, and the instrument's own request, hold the instrument as soon as it is stopped. A host's edit waits
    // while a buffer may come at once after an activation or a stop, and since each flush of another thread is itself
    // a moment that a start may meet, and hosts may send edits without a pause, the flushes of edits also come no
    // closer together than flushes are put off for.
    enum class For { Save, Request, Edit };
    bool flushIfStopped(const clap_input_events_t& in, const clap_output_events_t& out,
                        const WhileHeld& whileHeld = nullptr, For purpose = For::Edit);
    // The thread that processes, for a call that brings no sound: holds the instrument while it is stopped, or while
    // flushes are put off, which they stay.
    bool holdUnlessProcessing();
    void flushHeld(const clap_input_events_t& in, const clap_output_events_t& out) { flush(in, out); }
    // Main thread. Exchanges events with the instrument between two buffers, even while it is processing, since a
    // host may stop sending buffers without saying so. Waits for a buffer that is being rendered.
    bool flushBetweenBuffers(const clap_input_events_t& in, const clap_output_events_t& out,
                             const WhileHeld& whileHeld = nullptr);
    // Not for the thread that processes: returns once the buffer or the flush that held the instrument, if any, has
    // ended. The next one may have begun by then: a host that renders offline leaves no time between them.
    void waitWhileHeld() const;

private:
    using Clock = std::chrono::steady_clock;
    // `StoppingAfterFlush` is a flush that a stop came during. `Starting` is stopped, `Pausing` processing with a stop
    // put off, both with buffers to come.
    enum class Run { Stopped, Starting, Flushing, StoppingAfterFlush, Processing, Pausing, Rendering };
    struct Timer {
        std::chrono::milliseconds period;
        Clock::time_point due;
    };

    static ClapInstance& from(const clap_host_t* host) { return *static_cast<ClapInstance*>(host->host_data); }
    static bool isFlushing(Run run) { return run == Run::Flushing || run == Run::StoppingAfterFlush; }
    static bool isHeld(Run run) { return run == Run::Rendering || isFlushing(run); }
    static bool isStarted(Run run) { return run == Run::Processing || run == Run::Pausing; }
    static bool putsOffFlushes(Run run) { return run == Run::Starting || run == Run::Pausing; }
    static const void* hostExtension(const clap_host_t* host, const char* id);
    bool holdIfStopped(For purpose);
    void noteHeldByAnotherThread();
    // Moves from `from` to `Flushing`, noting where the flush returns to.
    bool hold(Run from);
    // Holds the instrument while buffers may come, once none is being rendered and no other flush is under way.
    bool claimBetweenBuffers();
    bool hasPutOffLasted() const { return hasLasted(putOffSince_); }
    bool haveEditFlushesBeenSpaced() const { return hasLasted(heldByAnotherThreadSince_); }
    static bool hasLasted(const Shared<Clock::rep>& since);
    void flush(const clap_input_events_t& in, const clap_output_events_t& out, const WhileHeld& whileHeld = nullptr);

    clap_host_t host_;
    Requests requests_;
    std::map<clap_id, Timer> timers_;
    clap_id nextTimerId_ = 0;
    Shared<bool> active_;
    std::atomic<Run> run_{Run::Stopped};
    Run heldFrom_ = Run::Stopped;               // written and read by the flush that holds the instrument
    std::atomic<bool> startAfterFlush_{false};  // a start that came during a flush
    Shared<Clock::rep> putOffSince_;
    Shared<Clock::rep> heldByAnotherThreadSince_;  // while active
    Shared<std::uint64_t> holdsEnded_;
    const clap_plugin_t* plugin_ = nullptr;
    const clap_plugin_params_t* params_ = nullptr;
};

}  // namespace virela::vst3
