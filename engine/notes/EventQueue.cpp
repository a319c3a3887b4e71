#include "engine/notes/EventQueue.h"

#include <algorithm>
#include <tuple>

namespace virela {

// Among notes at one offset the one queued last comes first. The pedal's events keep their order, since only the last
// of them says where the pedal is.
bool EventQueue::pushEvent(const EngineEvent& event) {
    if (size_ == kCapacity) return false;
    const auto comesBefore = [](const EngineEvent& a, const EngineEvent& b) {
        return std::tie(a.offset, a.kind) < std::tie(b.offset, b.kind);
    };
    const auto last = events_.begin() + size_++;
    const auto place = event.kind == EngineEvent::Kind::Sustain
                           ? std::upper_bound(events_.begin(), last, event, comesBefore)
                           : std::lower_bound(events_.begin(), last, event, comesBefore);
    std::move_backward(place, last, last + 1);
    *place = event;
    return true;
}

void EventQueue::removeNoteOns(int key) {
    const auto isNoteOn = [key](const EngineEvent& e) { return e.kind == EngineEvent::Kind::NoteOn && e.key == key; };
    size_ = static_cast<int>(std::remove_if(events_.begin(), events_.begin() + size_, isNoteOn) - events_.begin());
}

}  // namespace virela
