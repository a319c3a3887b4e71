#include "vst3/Bridge.h"

#include <utility>

namespace virela::vst3 {

Bridge::Bridge(const clap_plugin_factory_t& factory)
    : clap_(factory),
      paramCount_(clap_.params().count(clap_.plugin())),
      outputEvents_(paramCount_),
      flushEvents_(paramCount_) {}

void Bridge::announceValue(clap_id id, double normalized) {
    announced_[id] = {normalized, buffersDone_.load()};
    flushIfStopped();
}

double Bridge::shownValue(clap_id id) const {
    if (const auto found = announced_.find(id); found != announced_.end()) return found->second.value;
    double value = 0.0;
    clap_.params().get_value(clap_.plugin(), id, &value);
    return value;
}

void Bridge::idle() {
    if (std::exchange(idling_, true)) return;  // the host may call back from within any of this

    // The buffer that was under way at the announcement could not carry the value, but the one after it has.
    std::erase_if(announced_, [&](const auto& entry) { return buffersDone_.load() >= entry.second.atBuffer + 2; });

    clap_.runDueTimers();
    if (clap_.requests().callback.take()) clap_.plugin()->on_main_thread(clap_.plugin());
    if (clap_.requests().flush.take()) flushIfStopped();
    if (const IPtr handler = handler_) reportToHost(*handler);
    idling_ = false;
}

// While no buffers come, nothing else would bring the announced values in or the editor's edits out.
void Bridge::flushIfStopped() {
    flushEvents_.clear();
    for (const auto& [id, announced] : announced_)
        if (announced.atBuffer == buffersDone_.load()) flushEvents_.addParamChange(id, announced.value);
    const OutputEvents::Receiver receiver(outputEvents_, nullptr);
    if (clap_.flushIfStopped(flushEvents_.list(), receiver.list)) announced_.clear();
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
