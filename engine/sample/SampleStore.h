#pragma once

#include <memory>
#include <string>

#include "base/Atomics.h"
#include "model/SampleBuffer.h"

namespace virela {

// The page knows these by their numbers.
enum class SampleStatus : int { None, Loaded, Missing };

// Holds the Granular oscillator's sample. The main thread reads files and frees buffers; the audio thread only moves
// pointers, and parks the buffer that it no longer needs where the main thread finds it.
class SampleStore {
public:
    ~SampleStore();

    // Main thread. An empty path or an unreadable file leaves the oscillator without a sample.
    SampleStatus loadSample(const std::string& path);
    SampleStatus status() const { return status_; }
    const std::string& path() const { return path_; }

    // Audio thread, before the voices of a block.
    void takeOver();
    const SampleBuffer* active() const { return active_.get(); }

private:
    std::unique_ptr<SampleBuffer> active_;
    Shared<SampleBuffer*> incoming_;
    Shared<SampleBuffer*> retired_;
    SampleStatus status_ = SampleStatus::None;
    std::string path_;
};

}  // namespace virela
