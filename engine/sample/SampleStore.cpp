#include "engine/sample/SampleStore.h"

#include <utility>

#include "engine/sample/WavReader.h"

namespace virela {
namespace {

// Whatever was in the slot is the caller's from then on.
std::unique_ptr<SampleBuffer> swapIn(Shared<SampleBuffer*>& slot, std::unique_ptr<SampleBuffer> buffer = {}) {
    return std::unique_ptr<SampleBuffer>(slot.exchange(buffer.release()));
}

}  // namespace

SampleStore::~SampleStore() {
    swapIn(incoming_);
    swapIn(retired_);
}

SampleStatus SampleStore::loadSample(const std::string& path) {
    swapIn(retired_);
    std::optional<SampleBuffer> read = path.empty() ? std::nullopt : loadWav(path);
    status_ = read ? SampleStatus::Loaded : path.empty() ? SampleStatus::None : SampleStatus::Missing;
    path_ = path;
    swapIn(incoming_, std::make_unique<SampleBuffer>(std::move(read).value_or(SampleBuffer{})));
    // A buffer that was parked meanwhile would keep the audio thread from taking the new one.
    swapIn(retired_);
    return status_;
}

void SampleStore::takeOver() {
    if (!incoming_.load() || retired_.load()) return;
    // Parked before the new buffer is taken, so a load that comes in between still finds it and frees it.
    retired_.store(active_.release());
    active_ = swapIn(incoming_);
}

}  // namespace virela
