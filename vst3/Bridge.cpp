#include "vst3/Bridge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace virela::vst3 {
namespace {

constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

}  // namespace

Bridge::Bridge(const clap_plugin_factory_t& factory)
    : clap_(factory),
      paramCount_(clap_.params().count(clap_.plugin())),
      outputEvents_(paramCount_),
      flushEvents_(paramCount_),
      superseded_(paramCount_) {}

bool Bridge::isOutdated(clap_id id, double normalized) const {
    const std::uint64_t buffersDone = buffersDone_.load();
    if (outputEvents_.isEcho(id, normalized, buffersDone)) return true;
    if (id >= superseded_.size() || buffersDone >= superseded_[id].dueBefore.load()) return false;
    return std::ranges::any_of(superseded_[id].values, [&](const Shared<float>& stale) {
        return stale.load() == static_cast<float>(normalized);
    });
}

void Bridge::announceValue(clap_id id, double normalized) {
    std::vector<double> earlier;
    if (const auto found = announced_.find(id); found != announced_.end() && !isCarried(found->second)) {
        earlier = std::move(found->second.earlier);
        earlier.push_back(found->second.value);
        if (earlier.size() > kValuesKept) earlier.erase(earlier.begin());
    }
    announced_[id] = {normalized, buffersDone_.load(), false, std::move(earlier)};
    // The host may queue this value anew, and then it is not stale; those from before the load still are.
    for (Shared<float>& stale : superseded_[id].values)
        if (stale.load() == static_cast<float>(normalized)) stale.store(kNoValue);
    flushIfStopped();
}

void Bridge::deliverShownValues() {
    flushEvents_.clear();
    for (const auto& [id, announced] : announced_)
        if (!announced.delivered) flushEvents_.addParamChange(id, announced.value);
    const OutputEvents::Receiver receiver(outputEvents_, nullptr);
    if (flushEvents_.list().size(&flushEvents_.list()) > 0 &&
        clap_.flushBetweenBuffers(flushEvents_.list(), receiver.list))
        markDelivered();
}

// As with an announcement, the buffer under way and the one after it may carry what the host queued, whether the
// value was delivered already or not.
void Bridge::supersedeAnnouncedValues() {
    const std::uint64_t buffersDone = buffersDone_.load();
    for (const auto& [id, announced] : announced_) {
        for (const double earlier : announced.earlier)
            supersede(superseded_[id], static_cast<float>(earlier), buffersDone);
        supersede(superseded_[id], static_cast<float>(announced.value), buffersDone);
    }
}

// What an earlier load superseded stays so while no buffer could have brought it. The oldest value gives way.
void Bridge::supersede(Superseded& superseded, float value, std::uint64_t buffersDone) {
    auto& values = superseded.values;
    if (buffersDone >= superseded.dueBefore.load())
        for (Shared<float>& stale : values) stale.store(kNoValue);
    if (std::ranges::none_of(values, [&](const Shared<float>& stale) { return stale.load() == value; })) {
        const auto free =
            std::ranges::find_if(values, [](const Shared<float>& stale) { return std::isnan(stale.load()); });
        if (free != values.end()) {
            free->store(value);
        } else {
            for (std::size_t slot = 1; slot < values.size(); ++slot) values[slot - 1].store(values[slot].load());
            values.back().store(value);
        }
    }
    superseded.dueBefore.store(buffersDone + 2);
}

void Bridge::loadFinished(bool loaded) {
    if (!loaded) {
        for (const auto& [id, announced] : announced_) superseded_[id].dueBefore.store(0);
        return;
    }
    announced_.clear();
    // The host reads the values of its own load, and would take a rescan for a change that the user made. The
    // instrument asks for it on its main-thread callback, which is served here and now.
    if (!idling_ && clap_.requests().callback.take()) clap_.plugin()->on_main_thread(clap_.plugin());
    clap_.requests().rescan.take();
}

// The buffer that was under way at the announcement could not carry the value, but the one after it has.
bool Bridge::isCarried(const Announced& announced) const { return buffersDone_.load() >= announced.atBuffer + 2; }

double Bridge::shownValue(clap_id id) const {
    if (const auto found = announced_.find(id); found != announced_.end() && !found->second.delivered)
        return found->second.value;
    double value = 0.0;
    clap_.params().get_value(clap_.plugin(), id, &value);
    return value;
}

void Bridge::idle() {
    if (std::exchange(idling_, true)) return;  // the host may call back from within any of this

    std::erase_if(announced_, [&](const auto& entry) { return isCarried(entry.second); });

    clap_.runDueTimers();
    if (clap_.requests().callback.take()) clap_.plugin()->on_main_thread(clap_.plugin());
    if (clap_.requests().flush.take()) flushIfStopped();
    if (const IPtr handler = handler_) reportToHost(*handler);
    idling_ = false;
}

// While no buffers come, nothing else would bring the announced values in or the editor's edits out. That includes
// a value announced while the last buffer was under way.
void Bridge::flushIfStopped() {
    flushEvents_.clear();
    for (const auto& [id, announced] : announced_)
        if (!announced.delivered && !isCarried(announced)) flushEvents_.addParamChange(id, announced.value);
    const OutputEvents::Receiver receiver(outputEvents_, nullptr);
    if (clap_.flushIfStopped(flushEvents_.list(), receiver.list)) markDelivered();
}

// From here on the instrument's own value is shown, until a buffer has passed that could carry the host's copy.
void Bridge::markDelivered() {
    for (auto& [id, announced] : announced_) announced.delivered = true;
}

void Bridge::reportToHost(Vst::IComponentHandler& handler) {
    outputEvents_.reportGestures(handler, buffersDone_.load());
    const bool rescan = clap_.requests().rescan.take();
    if (outputEvents_.takeUnreported() || rescan) handler.restartComponent(Vst::kParamValuesChanged);
    if (clap_.requests().dirty.take())
        if (const auto handler2 = query<Vst::IComponentHandler2>(&handler, Vst::IComponentHandler2_iid))
            handler2->setDirty(true);
}

}  // namespace virela::vst3
