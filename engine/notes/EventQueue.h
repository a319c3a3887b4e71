#pragma once

#include <array>
#include <cstdint>

namespace virela {

struct EngineEvent {
    // Events at one offset are dispatched in this order.
    enum class Kind : std::uint8_t { NoteOn = 1, NoteOff = 4, Sustain = 5 };

    Kind kind = Kind::NoteOn;
    int key = 0;            // the virtual key in expression mode
    int offset = 0;         // the sample of the block
    float value = 0.0f;     // the pitch of a note in keys; for the pedal, 1 is down and 0 is up
    float velocity = 0.0f;  // of a note on
};

// The note and pedal events of one block, in the order in which they are dispatched.
class EventQueue {
public:
    static constexpr int kCapacity = 128;

    // False when the queue is full.
    bool pushEvent(const EngineEvent& event);
    void removeNoteOns(int key);
    void clearEvents() { size_ = 0; }

    int size() const { return size_; }
    auto begin() const { return events_.begin(); }
    auto end() const { return events_.begin() + size_; }

private:
    std::array<EngineEvent, kCapacity> events_{};
    int size_ = 0;
};

}  // namespace virela
