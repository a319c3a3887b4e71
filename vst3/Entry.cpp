#include "vst3/Entry.h"

#include <mutex>
#include <utility>

#include "base/Clap.h"

namespace virela::vst3 {
namespace {

// Hosts may make factories and instances on threads of their own.
std::mutex entryMutex;
int users = 0;
bool started = false;

}  // namespace

EntryUse::EntryUse() {
    const std::scoped_lock lock(entryMutex);
    ++users;
    if (!started) started = clap_entry.init("");
}

EntryUse::~EntryUse() {
    const std::scoped_lock lock(entryMutex);
    if (--users > 0 || !started) return;
    started = false;
    clap_entry.deinit();
}

void endEntry() {
    const std::scoped_lock lock(entryMutex);
    if (!std::exchange(started, false)) return;
    clap_entry.deinit();
}

}  // namespace virela::vst3
