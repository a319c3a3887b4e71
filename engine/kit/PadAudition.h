#pragma once

#include <algorithm>
#include <array>
#include <optional>

#include "base/Saturate.h"
#include "dsp/Block64.h"

namespace virela {

// Times the short notes with which the editor lets the user hear a pad. Audio thread.
class PadAudition {
public:
    static constexpr int kChannel = 1;

    void prepare(double sampleRate) {
        noteBlocks_ = std::max(2, saturateCast<int>(sampleRate * kNoteSeconds / kBlockSize));
        notes_ = {};
    }

    // Starts timing a key. When there is no room, gives the key that has to end early for it.
    std::optional<int> hold(int key) {
        const auto free = std::ranges::find(notes_, 0, &Note::blocksLeft);
        const std::optional<int> evicted = free == notes_.end() ? std::optional(notes_.front().key) : std::nullopt;
        (evicted ? notes_.front() : *free) = {key, noteBlocks_};
        return evicted;
    }

    // Once per block, the one in which a note starts included.
    template <typename Release>
    void countDown(Release release) {
        for (Note& note : notes_)
            if (note.blocksLeft > 0 && --note.blocksLeft == 0) release(note.key);
    }

private:
    static constexpr double kNoteSeconds = 0.15;

    struct Note {
        int key = 0;
        int blocksLeft = 0;  // 0 when the place is free
    };

    std::array<Note, 8> notes_{};
    int noteBlocks_ = 2;
};

}  // namespace virela
