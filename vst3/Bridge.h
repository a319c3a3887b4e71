#pragma once

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "vst3/ClapInstance.h"
#include "vst3/InputEvents.h"
#include "vst3/OutputEvents.h"

namespace virela::vst3 {

// What the processor, the controller and the view of one plug-in share: the instrument, and the main-thread work that
// keeps it and the host in step. Hosts save and load on threads of their own too, which then act for the main thread.
class Bridge {
public:
    explicit Bridge(const clap_plugin_factory_t& factory);

    ClapInstance& clap() { return clap_; }
    std::uint32_t paramCount() const { return paramCount_; }

    // The thread that processes.
    OutputEvents& outputEvents() { return outputEvents_; }
    // An echo of the instrument's own edit, or an edit that the host queued before a state was loaded. A value that is
    // not is one that the host has passed on, and the last announced may be among them, as it may be among the echoes:
    // the controller may have been told one.
    bool isOutdated(clap_id id, double normalized);
    // No value that the host queued before a load may reach the instrument after the load has begun. `loadsBegun` is
    // read before a buffer's events, and `loadCameSince` once the instrument is held for them, so that either the
    // load waits for that buffer or the buffer sees the load. A load under way has perhaps not staled yet what the host
    // queued before it, so it counts as one to come.
    std::uint64_t loadsBegun() const {
        const std::uint64_t begun = loadsBegun_.load();
        return loadsUnderway_.load() > 0 ? begun - 1 : begun;
    }
    bool loadCameSince(std::uint64_t loadsBegun) const {
        return loadsUnderway_.load() > 0 || loadsBegun_.load() != loadsBegun;
    }
    // Adds the values that a save waits for to a buffer's events, after what the host queued before them, and gives
    // the request that they answer; `carried` is the one that the events hold already.
    std::uint64_t addValuesForSave(InputEvents& events, std::uint64_t carried);
    // Another thread's flush may write values straight into the instrument between reading a buffer's events and
    // rendering it. `flushesMade` is read before the events, and once the instrument is held for them the values of
    // the flushes since are added after them, so that the host's older copies do not take them back.
    std::uint64_t flushesMade() const { return flushesMade_.load(); }
    void addValuesFlushedSince(InputEvents& events, std::uint64_t flushesMade) const;
    // The instrument has taken the events of a buffer, and with them the values of this request and those that the
    // host passed on.
    void noteValuesTaken(std::uint64_t request);
    void noteBufferBegun() { lag_.noteBufferBegun(); }
    void noteBufferDone();
    // Any thread: the host has said that no buffers come for now.
    void noteStopAnnounced() { lag_.noteStopAnnounced(); }
    // Any thread but the main thread: the one that processes, or another of the host's audio threads.
    bool isAudioThread() const;

    // The rest is for the main thread, or a thread that acts for it.
    void setHandler(Vst::IComponentHandler* handler) { handler_ = handler; }

    // A host tells the controller of a change at once, and the processor with a later buffer. Until that has come, or
    // the host has taken too long to be still sending it, the value that was announced is the one shown.
    void announceValue(clap_id id, double normalized);
    double shownValue(clap_id id);

    // The instrument's state holds every value that is shown. A load wins over the values that were announced before
    // it, and over the buffers that may still carry them.
    bool saveState(const clap_ostream_t& stream);
    bool loadState(const clap_istream_t& stream);

    // Main thread only. Serves the instrument's requests and timers, and passes its news on to the host.
    void idle();

private:
    using Clock = std::chrono::steady_clock;
    using Lock = std::unique_lock<std::mutex>;

    // A host queues some of the values that it announces and not others, so any of them may come with a buffer. A
    // drag announces a value with every move of the mouse, and the host may pass them on late.
    static constexpr std::size_t kValuesKept = 64;
    struct Announced {
        double value;
        HostLag::Moment at;
        std::uint64_t serial;  // in the order of announcement
        // Brought in by a flush or for a save, or the instrument's own value sent back to the controller.
        bool delivered;
        // Announced before it, since the host last could have been passing them on, each with its serial. The first
        // `lapsed` of them came before a stop that lasted: the host's later edits no longer stale them, for the host's
        // automation may set them again, but a load or the instrument's own change does until buffers have come.
        std::vector<std::pair<double, std::uint64_t>> earlier;
        std::size_t lapsed = 0;
        // A load, or the instrument's own change, replaced it. It stays only for the copies that the host may still
        // pass on, which the next value announced comes after.
        bool loadedOver = false;
    };
    // The last value announced, as the buffers look for it: its serial's low half and its bits as a float, as hosts
    // keep it, in one word. Then the serial of the last that the buffer under way brought, and of the last that the
    // instrument has taken; 0 for none. Last, how many older copies of the last value the host may still pass on
    // ahead of it, with its serial's low half, in one word.
    // The rest is read as the instrument changes a value by itself: since when the last value announced was, what the
    // instrument had then, the serial's low half of the last that was brought in, and of the last that gave way to the
    // instrument's own change, which the lock has yet to take. Last, the value that a buffer brought last, with the
    // serial's low half of the value announced last as it came, in one word, and so the value that the instrument had
    // when it last reloaded a state of its own. And the serial's low half of the last that a load replaced.
    struct Awaited {
        Shared<std::uint64_t> announced;
        Shared<std::uint32_t> seen, passedOn;
        std::atomic<std::uint64_t> copiesAhead{0};
        SharedMoment at;
        Shared<float> before;
        Shared<std::uint32_t> delivered, yielded;
        Shared<std::uint64_t> brought, kept;
        Shared<std::uint32_t> loadedOver;
    };
    // What the host may still pass on from before a load, each value as hosts keep it, and since when.
    struct Stale {
        Shared<float> value;
        SharedMoment since;
    };
    struct Superseded {
        std::array<Stale, kValuesKept> values;
    };

    // The instrument's news from a flush of this side's, on its way to the host. What the instrument changed by itself
    // before it asked for the flush is newer than what the host was told of that parameter before.
    class Reports {
    public:
        explicit Reports(Bridge& bridge);
        Reports(const Reports&) = delete;
        const clap_output_events_t& list() const { return list_; }

    private:
        Bridge& bridge_;
        OutputEvents::Receiver receiver_;
        std::uint64_t changedAfter_;
        clap_output_events_t list_;
    };

    bool isSuperseded(clap_id id, double normalized) const;
    // The instrument asks for a flush as it changes a value by itself, on its page or with a patch. A value that the
    // host was told before and that no buffer has brought is older, whether it was brought in already or not.
    void noteOwnChange();
    void noteReload();
    static bool isHostsOwn(const Awaited& awaited, std::uint32_t serial, float value);
    // The value announced last gave way to the instrument's own change, which the lock has yet to take.
    bool hasYielded(clap_id id, double normalized) const;
    // What the host sends after the last value announced is its own again, once a buffer brought that value.
    void notePassedOn(clap_id id, double normalized);
    void noteBrought(clap_id id, double normalized);
    // The value announced last, which no buffer has passed on and no load has replaced.
    bool isWaitingHostValue(clap_id id, double normalized) const;
    // A buffer brings the value that was announced last, or an older copy of it that was still to come.
    bool isOlderCopy(Awaited& awaited, std::uint64_t announced);

    // The rest holds the lock.
    void takeYields();
    void deliverShownValues(Lock& lock);
    bool waitForValuesTaken(std::uint64_t request, std::uint64_t upToSerial) const;
    void supersedeAnnouncedValues();
    void loadFinished(bool loaded);
    void supersede(Superseded& superseded, float value);
    // Neither delivered nor brought by a buffer yet.
    bool isAwaited(clap_id id, const Announced& announced) const;
    bool collectUndelivered();
    void flushIfStopped(ClapInstance::For purpose = ClapInstance::For::Edit);
    void leaveForNextBuffer(bool flushPutOff);
    bool flushBetweenBuffers();
    void noteValuesFlushed();
    void markDelivered(std::uint64_t upToSerial);
    // `byInstrument`: a load or the instrument's own change, and not a value of the host's, takes their place.
    void supersedeEarlier(clap_id id, const Announced& announced, bool byInstrument = false);
    // The instrument reports a value that it changed after the announcement of serial `changedAfter`. The host may
    // still pass on what it was told of the parameter up to then, and its copies are stale for as long as after a load.
    void yieldToInstrument(clap_id id, std::uint64_t changedAfter);
    void yieldToReport(const clap_event_param_value_t& event, std::uint64_t changedAfter);
    // A buffer brought this value, or one announced after it, already.
    bool isPassedOn(clap_id id, std::uint64_t serial) const;
    // The host may still pass this value on, or a copy of it.
    bool mayStillCome(clap_id id, const Announced& announced) const;

    void reportToHost(Vst::IComponentHandler& handler);
    // The instrument's value, once it has had the host's last value: it refuses one for a control that the editor
    // holds, and then keeps the editor's. None while that value is still on its way to it.
    std::optional<double> valueAfterHostsLast(clap_id id);
    std::optional<double> awaitedValue(clap_id id);  // the host's told value that no buffer has brought yet
    double instrumentValue(clap_id id) const;

    ClapInstance clap_;
    std::uint32_t paramCount_;
    std::uint64_t mainThread_;
    HostLag lag_;
    OutputEvents outputEvents_;
    Shared<std::uint64_t> lastProcessingThread_;
    std::vector<Awaited> awaited_;
    Shared<bool> anySeen_;
    std::vector<Superseded> superseded_;

    // What the flushes of other threads wrote into the instrument, and which flush it was. Written and read only with
    // the instrument held.
    struct Flushed {
        Shared<double> value;
        Shared<std::uint64_t> byFlush;
    };
    std::vector<Flushed> flushed_;
    Shared<std::uint64_t> flushesMade_;

    // A save's values on their way to the thread that processes, and those of a flush that was put off.
    std::vector<MarkedValue<double>> valuesForSave_;
    Shared<std::uint64_t> valuesWanted_, valuesTaken_;
    Shared<std::uint64_t> deliveredThrough_;  // every value announced up to this serial is in the instrument

    // Sequentially consistent, see `loadCameSince`.
    std::atomic<std::uint64_t> loadsBegun_{0};
    std::atomic<int> loadsUnderway_{0};
    Mark loadAwaitsMainThread_;
    Mark flushPutOff_;    // until buffers come, or the start or stop that put it off has lasted
    Mark requestPutOff_;  // the instrument's own, among them

    std::mutex mutex_;
    InputEvents flushEvents_;
    std::map<clap_id, Announced> announced_;
    std::uint64_t lastSerial_ = 0;
    // Of the last value announced, and of the last announced before the instrument last changed a value by itself.
    Shared<std::uint64_t> announcedThrough_, ownChangeAfter_;
    Mark anyYielded_;
    std::uint64_t lastRequest_ = 0;

    // Main thread only.
    IPtr<Vst::IComponentHandler> handler_;
    bool idling_ = false;
};

}  // namespace virela::vst3
