/*
 * Puts itself between the program and the C library's file functions, to record, slow down or
 * refuse what the code under test asks for. The extern "C" functions at the end note the call,
 * apply the current settings and pass it on to the system's own function. They are in force for
 * the whole program, but calls are recorded only while a FakeFileLayer exists. Settings and
 * records are shared by the whole process, so two layers at once would disturb each other.
 */
#include "tests/library/FakeFileLayer.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/Paths.h"

namespace virela::test {
namespace {

// Guards the recording flag and the list together; the settings below are atomics, because the
// file functions read them on any thread without this lock.
std::mutex callsMutex;
bool recording = false;
std::vector<std::string> calls;
std::atomic<std::chrono::milliseconds::rep> flushDelay{0};
std::atomic<bool> plainRenamesOnly{false};
std::atomic<bool> noLinks{false};
std::atomic<int> renamesBeforeCut{0};

// A power cut just before the rename that was asked for: the process ends without a word.
void cutBeforeRename() {
    // Counts down to the rename that must not happen. With 3, two renames pass, and the third
    // finds the old value 1 and ends the process. _exit runs no destructors and flushes no
    // buffers, so nothing gets tidied up, and zero means no cut.
    if (renamesBeforeCut.load() > 0 && renamesBeforeCut.fetch_sub(1) == 1) _exit(42);
}

void note(std::string call) {
    const std::scoped_lock lock(callsMutex);
    if (recording) calls.push_back(std::move(call));
}

std::string nameOf(const char* path) { return std::string(platform::fileName(path)); }

std::string nameOfDescriptor(int descriptor) {
    std::array<char, 4096> path{};
    // readlink adds no terminating zero; the cleared array and the one byte held back provide it.
    const ssize_t length =
        readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), path.data(), path.size() - 1);
    return length > 0 ? nameOf(path.data()) : "?";
}

void noteFlush(int descriptor) {
    note("flush " + nameOfDescriptor(descriptor));
    // Sleeps after note has released its lock, so other threads can record their calls meanwhile.
    if (const auto delay = flushDelay.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}

template <typename Function>
Function* systemFunction(const char* name) {
    // RTLD_NEXT looks behind this program's own definitions. A normal lookup would find the
    // function below again, which would then call itself without end.
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

FakeFileLayer::FakeFileLayer() {
    const std::scoped_lock lock(callsMutex);
    recording = true;
    calls.clear();
}

FakeFileLayer::~FakeFileLayer() {
    flushDelay = 0;
    plainRenamesOnly = false;
    noLinks = false;
    const std::scoped_lock lock(callsMutex);
    recording = false;
}

void FakeFileLayer::slowFlushesBy(std::chrono::milliseconds delay) { flushDelay = delay.count(); }

void FakeFileLayer::renameOnlyAsPlainRenameDoes(SecondNames secondNames) {
    plainRenamesOnly = true;
    noLinks = secondNames == SecondNames::Refused;
}

void FakeFileLayer::cutPowerBeforeRename(int count) { renamesBeforeCut = count; }

std::vector<std::string> FakeFileLayer::takeCalls() {
    const std::scoped_lock lock(callsMutex);
    return std::exchange(calls, {});
}

}  // namespace virela::test

// The program's own definitions take the place of the C library's.
extern "C" int fsync(int descriptor) {
    virela::test::noteFlush(descriptor);
    return virela::test::systemFunction<int(int)>("fsync")(descriptor);
}

extern "C" int fdatasync(int descriptor) {
    virela::test::noteFlush(descriptor);
    return virela::test::systemFunction<int(int)>("fdatasync")(descriptor);
}

extern "C" int stat(const char* path, struct stat* status) noexcept {
    virela::test::note("look " + virela::test::nameOf(path));
    return virela::test::systemFunction<int(const char*, struct stat*)>("stat")(path, status);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    virela::test::cutBeforeRename();
    virela::test::note("rename " + virela::test::nameOf(from) + ' ' + virela::test::nameOf(to));
    return virela::test::systemFunction<int(const char*, const char*)>("rename")(from, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept {
    virela::test::cutBeforeRename();
    virela::test::note("rename " + virela::test::nameOf(from) + ' ' + virela::test::nameOf(to));
    // Fails as a file system does that knows no rename flags; with flags of zero the call is a
    // plain rename and goes through.
    if (flags != 0 && virela::test::plainRenamesOnly) {
        errno = EINVAL;
        return -1;
    }
    return virela::test::systemFunction<int(int, const char*, int, const char*, unsigned)>("renameat2")(
        fromFolder, from, toFolder, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept {
    // EPERM is what Linux reports for a file system that has no hard links.
    if (virela::test::noLinks) {
        errno = EPERM;
        return -1;
    }
    return virela::test::systemFunction<int(const char*, const char*)>("link")(from, to);
}
