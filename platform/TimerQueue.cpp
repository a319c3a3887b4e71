#include "platform/TimerQueue.h"

#include <utility>

namespace virela::platform {
namespace {

// The queue refers to its entries weakly, so a timer stops when this, its only owner, goes.
class QueuedTimer final : public Timer {
public:
    explicit QueuedTimer(std::shared_ptr<void> entry) : entry_(std::move(entry)) {}

private:
    std::shared_ptr<void> entry_;
};

}  // namespace

std::unique_ptr<Timer> TimerQueue::start(double now, std::chrono::milliseconds period, std::function<void()> onTimer) {
    const double seconds = std::chrono::duration<double>(period).count();
    auto entry = std::make_shared<Entry>(Entry{now + seconds, seconds, std::move(onTimer)});
    std::erase_if(entries_, [](const auto& other) { return other.expired(); });
    entries_.push_back(entry);
    return std::make_unique<QueuedTimer>(std::move(entry));
}

void TimerQueue::fireDue(double now) {
    // A callback may start and stop timers, so the walk is over a copy.
    for (const auto& candidate : std::vector(entries_)) {
        const auto entry = candidate.lock();
        if (!entry || entry->due > now) continue;
        // Counting from the due time keeps the average period whatever the polling rate.
        entry->due += entry->period;
        if (entry->due <= now) entry->due = now + entry->period;
        entry->onTimer();
    }
}

}  // namespace virela::platform
