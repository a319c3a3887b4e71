#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace virela::test {

// Stands between this program and the system's file calls while it lives, and notes the calls that decide what a
// power cut leaves behind. On Windows it also refuses, as Windows does and Wine does not, to remove or replace a file
// or folder that is marked read-only. Only one lives at a time.
class FakeFileLayer {
public:
    FakeFileLayer();
    ~FakeFileLayer();
    FakeFileLayer(const FakeFileLayer&) = delete;
    FakeFileLayer& operator=(const FakeFileLayer&) = delete;

    // "flush NAME" when a file's content is sent to the disk, "rename FROM TO" when a file takes another's place, "look
    // NAME" when a file is opened or asked for what it is through links; the file names alone, in the order of the
    // calls.
    std::vector<std::string> takeCalls();

    // From now on each flush takes this much longer, as on a slow disk.
    void slowFlushesBy(std::chrono::milliseconds delay);

#ifndef _WIN32
    enum class SecondNames { Made, Refused };
    // From now on the file system, as some network and FAT file systems, has no rename that refuses to replace, and
    // perhaps makes no second name for a file either.
    void renameOnlyAsPlainRenameDoes(SecondNames secondNames);
    // The program ends at once, exit code 42, as at a power cut, before the given rename from now on (1 = the next).
    void cutPowerBeforeRename(int count);
#endif
};

}  // namespace virela::test
