#include "vst3/Bridge.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <ranges>
#include <thread>
#include <utility>

#include "platform/Threads.h"

namespace virela::vst3 {
namespace {

constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

std::uint64_t awaitedWord(std::uint64_t serial, double normalized) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(serial)) << 32 |
           std::bit_cast<std::uint32_t>(static_cast<float>(normalized));
}

// A save waits for the next buffer to bring its values in while buffers come, and not once the host has stopped
// sending them.
constexpr auto kBuffersStoppedAfter = HostLag::kBuffersStoppedAfter;
constexpr std::chrono::seconds kLongestSaveWait{2};
constexpr std::chrono::microseconds kSaveWaitStep{200};

}  // namespace

Bridge::Bridge(const clap_plugin_factory_t& factory)
    : clap_(factory),
      paramCount_(clap_.params().count(clap_.plugin())),
      mainThread_(platform::currentThreadNumber()),
      outputEvents_(paramCount_, lag_),
      awaited_(paramCount_),
      superseded_(paramCount_),
      flushed_(paramCount_),
      valuesForSave_(paramCount_),
      flushEvents_(paramCount_) {
    clap_.onFlushRequest = [this] { noteOwnChange(); };
    clap_.onValuesRescan = [this] { noteReload(); };
    outputEvents_.isHostsWaitingValue = [this](clap_id id, double normalized) {
        return isWaitingHostValue(id, normalized);
    };
}

bool Bridge::isOutdated(clap_id id, double normalized) {
    if (id >= paramCount_) return false;
    if (outputEvents_.isEchoInBuffer(id, normalized, lag_.now().buffersDone)) {
        outputEvents_.notePassedOn(id, normalized);
        notePassedOn(id, normalized);
        return true;
    }
    if (isSuperseded(id, normalized) || hasYielded(id, normalized)) return true;
    outputEvents_.replaceReports(id);
    outputEvents_.noteKnownToHost(id, normalized);  // the host set it itself
    notePassedOn(id, normalized);
    noteBrought(id, normalized);
    return false;
}

void Bridge::notePassedOn(clap_id id, double normalized) {
    Awaited& awaited = awaited_[id];
    const std::uint64_t announced = awaited.announced.load();
    if (static_cast<std::uint32_t>(announced) == std::bit_cast<std::uint32_t>(static_cast<float>(normalized)) &&
        !isOlderCopy(awaited, announced)) {
        awaited.seen.store(static_cast<std::uint32_t>(announced >> 32));
        anySeen_.store(true);
    }
}

// What the instrument has from a buffer is the host's own value, not a change of the instrument's.
void Bridge::noteBrought(clap_id id, double normalized) {
    Awaited& awaited = awaited_[id];
    awaited.brought.store(awaitedWord(awaited.announced.load() >> 32, normalized));
}

bool Bridge::isWaitingHostValue(clap_id id, double normalized) const {
    if (id >= paramCount_) return false;
    const Awaited& awaited = awaited_[id];
    const std::uint64_t word = awaited.announced.load();
    const auto serial = static_cast<std::uint32_t>(word >> 32);
    return word != 0 &&
           static_cast<std::uint32_t>(word) == std::bit_cast<std::uint32_t>(static_cast<float>(normalized)) &&
           awaited.passedOn.load() != serial && awaited.loadedOver.load() != serial;
}

// The host passes values on in the order it announced them, so an older copy comes first. It holds the value that is
// shown, but the announced one is still to come, and a load has yet to stale it.
bool Bridge::isOlderCopy(Awaited& awaited, std::uint64_t announced) {
    std::uint64_t ahead = awaited.copiesAhead.load();
    while (ahead >> 32 == announced >> 32 && static_cast<std::uint32_t>(ahead) > 0)
        if (awaited.copiesAhead.compare_exchange_weak(ahead, ahead - 1)) return true;
    return false;
}

bool Bridge::isSuperseded(clap_id id, double normalized) const {
    return std::ranges::any_of(superseded_[id].values, [&](const Stale& stale) {
        return stale.value.load() == static_cast<float>(normalized) && !lag_.haveHadBuffers(stale.since.load());
    });
}

// The instrument's values are read on the main thread only. One that is neither the value announced last nor, while
// that waits for a buffer, what the instrument had when it was announced, the instrument changed by itself since.
void Bridge::noteOwnChange() {
    ownChangeAfter_.store(announcedThrough_.load());
    if (isAudioThread()) return;
    for (clap_id id = 0; id < paramCount_; ++id) {
        Awaited& awaited = awaited_[id];
        const std::uint64_t word = awaited.announced.load();
        const auto serial = static_cast<std::uint32_t>(word >> 32);
        if (word == 0 || awaited.passedOn.load() == serial || awaited.yielded.load() == serial ||
            lag_.haveHadBuffers(awaited.at.load()))
            continue;
        double value = 0.0;
        if (!clap_.params().get_value(clap_.plugin(), id, &value)) continue;
        const auto now = static_cast<float>(value);
        if (now == std::bit_cast<float>(static_cast<std::uint32_t>(word))) continue;
        if (awaited.delivered.load() != serial && now == awaited.before.load()) continue;
        if (isHostsOwn(awaited, serial, now)) continue;
        valuesForSave_[id].drop();
        awaited.yielded.store(serial);
        anyYielded_.raise();
    }
}

// The instrument reloads a state of its own, from its undo history, and leaves the values that the host changed as they
// are. What it has then of a value that the host's buffers have yet to bring keeps the host's edit on its way.
void Bridge::noteReload() {
    if (isAudioThread()) return;
    for (clap_id id = 0; id < paramCount_; ++id) {
        Awaited& awaited = awaited_[id];
        const std::uint64_t word = awaited.announced.load();
        const auto serial = static_cast<std::uint32_t>(word >> 32);
        if (word == 0 || awaited.passedOn.load() == serial) continue;
        double value = 0.0;
        if (clap_.params().get_value(clap_.plugin(), id, &value)) awaited.kept.store(awaitedWord(serial, value));
    }
}

// Since the last value announced, the instrument has this one from a buffer of the host's, or kept it for the host.
bool Bridge::isHostsOwn(const Awaited& awaited, std::uint32_t serial, float value) {
    const std::uint64_t word = awaitedWord(serial, value);
    return awaited.brought.load() == word || awaited.kept.load() == word;
}

bool Bridge::hasYielded(clap_id id, double normalized) const {
    const Awaited& awaited = awaited_[id];
    const std::uint64_t word = awaited.announced.load();
    return word != 0 && awaited.yielded.load() == static_cast<std::uint32_t>(word >> 32) &&
           static_cast<std::uint32_t>(word) == std::bit_cast<std::uint32_t>(static_cast<float>(normalized));
}

// From here on the host's copies are stale as after a load, and the mark goes, so that it does not outlast them.
void Bridge::takeYields() {
    if (!anyYielded_.take()) return;
    for (clap_id id = 0; id < paramCount_; ++id) {
        Awaited& awaited = awaited_[id];
        const std::uint32_t yielded = awaited.yielded.load();
        if (yielded == 0) continue;
        if (const auto found = announced_.find(id);
            found != announced_.end() && static_cast<std::uint32_t>(found->second.serial) == yielded)
            yieldToInstrument(id, found->second.serial);
        awaited.yielded.store(0);
    }
}

// Until the instrument has taken a value that the host passed on, a save still brings it in.
void Bridge::noteValuesTaken(std::uint64_t request) {
    if (anySeen_.exchange(false))
        for (Awaited& awaited : awaited_)
            if (const std::uint32_t seen = awaited.seen.exchange(0)) awaited.passedOn.store(seen);
    valuesTaken_.store(request);
}

std::uint64_t Bridge::addValuesForSave(InputEvents& events, std::uint64_t carried) {
    const std::uint64_t wanted = valuesWanted_.load();
    if (wanted == carried) return carried;
    events.addLast([&](const auto& add) {
        for (clap_id id = 0; id < paramCount_; ++id)
            if (const auto value = valuesForSave_[id].take()) add(id, *value);
    });
    return wanted;
}

void Bridge::addValuesFlushedSince(InputEvents& events, std::uint64_t flushesMade) const {
    if (flushesMade_.load() == flushesMade) return;
    events.addLast([&](const auto& add) {
        for (clap_id id = 0; id < paramCount_; ++id)
            if (flushed_[id].byFlush.load() > flushesMade) add(id, flushed_[id].value.load());
    });
}

void Bridge::noteBufferDone() {
    lastProcessingThread_.store(platform::currentThreadNumber());
    lag_.noteBufferDone();
}

bool Bridge::isAudioThread() const { return platform::currentThreadNumber() != mainThread_; }

// The host may send the instrument's own edit back to the controller, late. The instrument may have moved on by then,
// and has that value or a newer one.
void Bridge::announceValue(clap_id id, double normalized) {
    const Lock lock(mutex_);
    takeYields();
    // What was announced before a load the host may still pass on as well, ahead of what comes after it. After a stop
    // that lasted, what the host told before it and has not passed on yet may still come with the first buffers.
    std::vector<std::pair<double, std::uint64_t>> earlier;
    std::size_t lapsed = 0;
    if (const auto found = announced_.find(id); found != announced_.end() && mayStillCome(id, found->second)) {
        earlier = std::move(found->second.earlier);
        earlier.emplace_back(found->second.value, found->second.serial);
        lapsed = lag_.isLongPast(found->second.at) ? earlier.size() : found->second.lapsed;
        if (earlier.size() > kValuesKept) {
            earlier.erase(earlier.begin());
            if (lapsed > 0) --lapsed;
        }
    }
    const std::uint64_t serial = ++lastSerial_;
    announcedThrough_.store(serial);
    outputEvents_.noteKnownToHost(id, normalized);
    const bool echo = outputEvents_.isEcho(id, normalized);
    if (echo)
        outputEvents_.noteSentBack(id, normalized, lag_.now().buffersDone);
    else
        outputEvents_.replaceReports(id);
    // Copies of this value that the host may still pass on from before come ahead of the new one.
    const auto value = static_cast<float>(normalized);
    const bool staleCopy = std::ranges::any_of(superseded_[id].values, [&](const Stale& stale) {
        return stale.value.load() == value && !lag_.haveHadBuffers(stale.since.load());
    });
    const auto olderCopies = std::ranges::count_if(earlier | std::views::drop(lapsed), [&](const auto& older) {
        return static_cast<float>(older.first) == value && !isPassedOn(id, older.second);
    });
    const auto copiesAhead = std::max<std::uint32_t>(staleCopy ? 1 : 0, static_cast<std::uint32_t>(olderCopies));
    announced_[id] = {normalized, lag_.now(), serial, echo, std::move(earlier), lapsed};
    double before = 0.0;
    clap_.params().get_value(clap_.plugin(), id, &before);
    awaited_[id].before.store(static_cast<float>(before));
    awaited_[id].at.store(announced_[id].at);
    awaited_[id].copiesAhead.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(serial)) << 32 | copiesAhead);
    awaited_[id].announced.store(awaitedWord(serial, normalized));
    // The host may queue this value anew, and then it is not stale; those from before the load still are.
    for (Stale& stale : superseded_[id].values)
        if (stale.value.load() == value) stale.value.store(kNoValue);
    flushIfStopped();
}

double Bridge::shownValue(clap_id id) {
    if (const auto told = awaitedValue(id)) return *told;
    return instrumentValue(id);
}

std::optional<double> Bridge::valueAfterHostsLast(clap_id id) {
    if (awaitedValue(id)) return std::nullopt;
    return instrumentValue(id);
}

std::optional<double> Bridge::awaitedValue(clap_id id) {
    const Lock lock(mutex_);
    takeYields();
    if (const auto found = announced_.find(id); found != announced_.end() && isAwaited(id, found->second))
        return found->second.value;
    return std::nullopt;
}

double Bridge::instrumentValue(clap_id id) const {
    double value = 0.0;
    clap_.params().get_value(clap_.plugin(), id, &value);
    return value;
}

bool Bridge::saveState(const clap_ostream_t& stream) {
    Lock lock(mutex_);
    takeYields();
    deliverShownValues(lock);
    return clap_.extension<clap_plugin_state_t>(CLAP_EXT_STATE).save(clap_.plugin(), &stream);
}

// While buffers come, the next one brings the values in, and the thread that processes never finds the instrument
// held by a flush. A flush is left for when no buffer can come: processing has stopped, this thread is the one that
// processes, or the host has stopped sending buffers.
void Bridge::deliverShownValues(Lock& lock) {
    const std::uint64_t upToSerial = lastSerial_;
    if (!collectUndelivered()) return;
    const bool buffersCome =
        clap_.isRendering() || (lastProcessingThread_.load() != platform::currentThreadNumber() &&
                                (clap_.putsOffFlushes() || lag_.sinceLastBuffer() < kBuffersStoppedAfter));
    if (!clap_.isStopped() && buffersCome) {
        for (const auto& [id, announced] : announced_) {
            if (!isAwaited(id, announced)) continue;
            supersedeEarlier(id, announced);
            valuesForSave_[id].post(announced.value);
        }
        const std::uint64_t request = ++lastRequest_;
        valuesWanted_.store(request);
        lock.unlock();
        const bool taken = waitForValuesTaken(request, upToSerial);
        lock.lock();
        if (taken) {
            markDelivered(upToSerial);
            return;
        }
        if (!collectUndelivered()) return;
    }
    if (flushBetweenBuffers()) markDelivered(lastSerial_);
}

// Another thread's flush may bring the values in first, and then no buffer is needed.
bool Bridge::waitForValuesTaken(std::uint64_t request, std::uint64_t upToSerial) const {
    const Clock::time_point giveUp = Clock::now() + kLongestSaveWait;
    while (valuesTaken_.load() < request && deliveredThrough_.load() < upToSerial) {
        if (clap_.isStopped() || Clock::now() > giveUp ||
            (lag_.sinceLastBuffer() > kBuffersStoppedAfter && !clap_.isRendering() && !clap_.putsOffFlushes()))
            return false;
        std::this_thread::sleep_for(kSaveWaitStep);
    }
    return true;
}

// A buffer that is being rendered ends first, and those that read their events before the load ended take no values.
bool Bridge::loadState(const clap_istream_t& stream) {
    bool serveNow = false;
    bool loaded = false;
    {
        const Lock lock(mutex_);
        loadsUnderway_.fetch_add(1);  // first, see `loadsBegun`
        loadsBegun_.fetch_add(1);
        takeYields();
        supersedeAnnouncedValues();
        for (MarkedValue<double>& value : valuesForSave_) value.drop();
        clap_.waitWhileHeld();
        loaded = clap_.extension<clap_plugin_state_t>(CLAP_EXT_STATE).load(clap_.plugin(), &stream);
        loadFinished(loaded);
        // The host reads the values of its own load, and would take a rescan for a change that the user made. The
        // instrument asks for it on its main-thread callback, which is served at once on the main thread; another
        // thread leaves that to the next idle.
        serveNow = loaded && platform::currentThreadNumber() == mainThread_ && !idling_;
        if (loaded && !serveNow) loadAwaitsMainThread_.raise();
        loadsUnderway_.fetch_sub(1);
    }
    if (serveNow) {
        if (clap_.requests().callback.take()) clap_.plugin()->on_main_thread(clap_.plugin());
        clap_.requests().rescan.take();
    }
    return loaded;
}

// As with an announcement, the host may still pass on what it was told, whether the value was delivered already or
// not. A value that a buffer brought already it has passed on, and what it sends after that is its own again. What an
// earlier load replaced stays stale from that load on.
void Bridge::supersedeAnnouncedValues() {
    for (const auto& [id, announced] : announced_) {
        if (announced.loadedOver) continue;
        supersedeEarlier(id, announced, true);
        if (!isPassedOn(id, announced.serial)) supersede(superseded_[id], static_cast<float>(announced.value));
    }
}

// A host may hold what it queued across a stop, however long, so a value that no buffer has passed on may still come
// with the first buffers after it, whether a flush brought it in already or not, and a load or the instrument's own
// change stales it until then. One that a buffer brought may come again only as a late copy.
bool Bridge::mayStillCome(clap_id id, const Announced& announced) const {
    return isPassedOn(id, announced.serial) ? !lag_.isLongPast(announced.at) : !lag_.haveHadBuffers(announced.at);
}

// Serials count up from one, and the host passes values on in the order it announced them. Only the low half of the
// serial travels with a buffer, which is plenty for the values that are still kept.
bool Bridge::isPassedOn(clap_id id, std::uint64_t serial) const {
    const std::uint32_t passedOn = awaited_[id].passedOn.load();
    return passedOn != 0 && static_cast<std::int32_t>(passedOn - static_cast<std::uint32_t>(serial)) >= 0;
}

// What a load superseded stays so until the host is long past sending it, counted from when the value was marked,
// whatever later loads mark, and in buffers even once they stopped: a host may hold what it queued across a stop. The
// oldest value gives way. Its moment is written before it, and read after it.
void Bridge::supersede(Superseded& superseded, float value) {
    auto& values = superseded.values;
    auto slot = std::ranges::find_if(values, [&](const Stale& stale) { return stale.value.load() == value; });
    if (slot == values.end())
        slot = std::ranges::find_if(values, [&](const Stale& stale) {
            return std::isnan(stale.value.load()) || lag_.haveHadBuffers(stale.since.load());
        });
    if (slot == values.end())
        slot = std::ranges::min_element(values, {}, [](const Stale& stale) { return stale.since.load().ticks; });
    slot->since.store(lag_.now());
    slot->value.store(value);
}

void Bridge::loadFinished(bool loaded) {
    if (!loaded) {
        for (const auto& [id, announced] : announced_)
            if (!announced.loadedOver)
                for (Stale& stale : superseded_[id].values) stale.since.clear();
        return;
    }
    // The buffers that begin after the load are the ones that may still carry the host's copies. The instrument's
    // values show from here on, but the host still holds as many copies as before, and a value announced again comes
    // after them.
    supersedeAnnouncedValues();
    for (auto& [id, announced] : announced_) {
        announced.delivered = true;
        announced.loadedOver = true;
        awaited_[id].loadedOver.store(static_cast<std::uint32_t>(announced.serial));
    }
    outputEvents_.replaceAllReports();
    // The host reads the values of its own load.
    for (clap_id id = 0; id < paramCount_; ++id) {
        double value = 0.0;
        if (clap_.params().get_value(clap_.plugin(), id, &value)) outputEvents_.noteKnownToHost(id, value);
    }
}

bool Bridge::isAwaited(clap_id id, const Announced& announced) const {
    const auto serial = static_cast<std::uint32_t>(announced.serial);
    return !announced.delivered && awaited_[id].passedOn.load() != serial && awaited_[id].yielded.load() != serial;
}

bool Bridge::collectUndelivered() {
    flushEvents_.clear();
    for (const auto& [id, announced] : announced_)
        if (isAwaited(id, announced)) flushEvents_.addParamChange(id, announced.value);
    return flushEvents_.list().size(&flushEvents_.list()) > 0;
}

void Bridge::idle() {
    if (std::exchange(idling_, true)) return;  // the host may call back from within any of this

    {
        // A value that the host never passed on gives way to the instrument's, and only here, so that what is shown
        // and what a save holds agree between two idles. While no buffers come, nothing could have passed it on.
        const Lock lock(mutex_);
        takeYields();
        std::erase_if(announced_, [&](const auto& entry) {
            const auto& [id, announced] = entry;
            return !mayStillCome(id, announced);
        });
    }
    clap_.runDueTimers();
    const bool afterLoad = loadAwaitsMainThread_.take();
    if (clap_.requests().callback.take()) clap_.plugin()->on_main_thread(clap_.plugin());
    if (afterLoad) clap_.requests().rescan.take();
    const bool flushWanted = clap_.requests().flush.take();
    const bool putOff = flushPutOff_.take();
    const bool requested = requestPutOff_.take() || flushWanted;
    if (putOff || requested) {
        const Lock lock(mutex_);
        flushIfStopped(requested ? ClapInstance::For::Request : ClapInstance::For::Edit);
    }
    if (const IPtr handler = handler_) reportToHost(*handler);
    idling_ = false;
}

// While no buffers come, nothing else would bring the announced values in or the editor's edits out. That includes
// a value announced while the last buffer was under way. A flush put off while buffers may come at once is tried again
// at each idle, until it goes ahead or buffers come.
void Bridge::flushIfStopped(ClapInstance::For purpose) {
    collectUndelivered();
    const Reports reports(*this);
    if (clap_.flushIfStopped(
            flushEvents_.list(), reports.list(), [this] { noteValuesFlushed(); }, purpose)) {
        markDelivered(lastSerial_);
        return;
    }
    const bool putOff = clap_.putsOffFlushes();
    if (putOff) flushPutOff_.raise();
    if (putOff && purpose == ClapInstance::For::Request) requestPutOff_.raise();
    leaveForNextBuffer(putOff);
}

// The host may not queue what it announced, or queue it only after it has begun the next buffer, so the values that a
// flush would have brought in travel with that buffer, after the host's own. Values left for it already are replaced
// by those announced since, which are newer than what the host queued before it.
void Bridge::leaveForNextBuffer(bool flushPutOff) {
    bool left = false;
    for (const auto& [id, announced] : announced_) {
        if (!isAwaited(id, announced) || !(flushPutOff || valuesForSave_[id].isPending())) continue;
        valuesForSave_[id].post(announced.value);
        left = true;
    }
    if (left) valuesWanted_.store(++lastRequest_);
}

bool Bridge::flushBetweenBuffers() {
    const Reports reports(*this);
    return clap_.flushBetweenBuffers(flushEvents_.list(), reports.list(), [this] { noteValuesFlushed(); });
}

Bridge::Reports::Reports(Bridge& bridge)
    : bridge_(bridge),
      receiver_(bridge.outputEvents_, nullptr),
      changedAfter_(bridge.ownChangeAfter_.load()),
      list_{this, [](const clap_output_events_t* out, const clap_event_header_t* event) {
                const auto& self = *static_cast<const Reports*>(out->ctx);
                if (event->type == CLAP_EVENT_PARAM_VALUE)
                    self.bridge_.yieldToReport(*reinterpret_cast<const clap_event_param_value_t*>(event),
                                               self.changedAfter_);
                return self.receiver_.list.try_push(&self.receiver_.list, event);
            }} {}

void Bridge::yieldToReport(const clap_event_param_value_t& event, std::uint64_t changedAfter) {
    if (event.param_id >= paramCount_) return;
    const Awaited& awaited = awaited_[event.param_id];
    if (isHostsOwn(awaited, static_cast<std::uint32_t>(awaited.announced.load() >> 32),
                   static_cast<float>(event.value)))
        return;
    yieldToInstrument(event.param_id, changedAfter);
}

// With the instrument held, so that no buffer brings the value meanwhile. A value that a buffer brought already the
// host has passed on, and one announced after the change is newer than it.
void Bridge::yieldToInstrument(clap_id id, std::uint64_t changedAfter) {
    const auto found = announced_.find(id);
    if (found == announced_.end()) return;
    Announced& announced = found->second;
    if (announced.loadedOver || announced.serial > changedAfter || !mayStillCome(id, announced)) return;
    supersedeEarlier(id, announced, true);
    if (!isPassedOn(id, announced.serial)) supersede(superseded_[id], static_cast<float>(announced.value));
    announced.delivered = true;
    announced.loadedOver = true;
}

// With the instrument held for the flush of `flushEvents_`. A flush brings in every value that is shown, so those left
// for a save's buffer are old now: a newer value may follow them by the time that buffer comes.
void Bridge::noteValuesFlushed() {
    for (MarkedValue<double>& value : valuesForSave_) value.drop();
    for (const auto& [id, announced] : announced_)
        if (isAwaited(id, announced)) supersedeEarlier(id, announced);
    const std::uint64_t flush = flushesMade_.load() + 1;
    const clap_input_events_t& list = flushEvents_.list();
    for (std::uint32_t index = 0; index < list.size(&list); ++index) {
        const clap_event_header_t* header = list.get(&list, index);
        if (header->type != CLAP_EVENT_PARAM_VALUE) continue;
        const auto& event = *reinterpret_cast<const clap_event_param_value_t*>(header);
        if (event.param_id >= paramCount_) continue;
        flushed_[event.param_id].value.store(event.value);
        flushed_[event.param_id].byFlush.store(flush);
    }
    flushesMade_.store(flush);
}

// From here on the instrument's own value is shown.
void Bridge::markDelivered(std::uint64_t upToSerial) {
    for (auto& [id, announced] : announced_) {
        if (announced.serial > upToSerial) continue;
        announced.delivered = true;
        awaited_[id].delivered.store(static_cast<std::uint32_t>(announced.serial));
    }
    if (upToSerial > deliveredThrough_.load()) deliveredThrough_.store(upToSerial);
}

// A value is about to be brought in. The host may still pass on what it was told before, which is older than that, as
// after a load, and may do so in any buffer from here on: even in one that comes before the save's own has returned.
// What a buffer brought already the host has passed on, and what it sends after that is its own again.
void Bridge::supersedeEarlier(clap_id id, const Announced& announced, bool byInstrument) {
    for (const auto& [value, serial] : announced.earlier | std::views::drop(byInstrument ? 0 : announced.lapsed))
        if (!isPassedOn(id, serial)) supersede(superseded_[id], static_cast<float>(value));
}

void Bridge::reportToHost(Vst::IComponentHandler& handler) {
    outputEvents_.reportGestures(handler, [this](clap_id id) { return valueAfterHostsLast(id); });
    // A load on another thread may have asked for a rescan already, which its idle will drop.
    const bool rescanHeld = loadsUnderway_.load() > 0 || loadAwaitsMainThread_.isRaised();
    const bool rescan = !rescanHeld && clap_.requests().rescan.take();
    if (outputEvents_.takeUnreported() || rescan) {
        handler.restartComponent(Vst::kParamValuesChanged);
        for (clap_id id = 0; id < paramCount_; ++id) outputEvents_.noteKnownToHost(id, shownValue(id));
    }
    if (clap_.requests().dirty.take())
        if (const auto handler2 = query<Vst::IComponentHandler2>(&handler, Vst::IComponentHandler2_iid))
            handler2->setDirty(true);
}

}  // namespace virela::vst3
