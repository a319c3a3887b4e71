/*
 * Meets the tests' needs on Linux through the environment, the loader and spawned processes.
 * Variables set here hold for the whole process, and children started later inherit them.
 */
#include "tests/support/System.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>

#include "platform/Folders.h"

namespace virela::test {

void redirectUserFolders(const std::string& folder) {
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
}

// The stand-in carries the real library's path as its name, so the loader hands it to whoever asks for that path once
// it is loaded. It stays loaded.
bool keepOutsideTuningMastersAway() {
    return dlopen((platform::moduleFolder() + "/mts_master.library").c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr;
}

bool createLink(const std::string& link, const std::string& target) {
    return symlink(target.c_str(), link.c_str()) == 0;
}

bool useDecimalCommaLocale(const std::string& folder) {
    // Set before both steps, since localedef's target path and the lookup by setlocale depend on
    // it.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::system("localedef -i de_DE -f ISO-8859-1 \"$LOCPATH/de_DE\"") == 0 &&
           std::setlocale(LC_NUMERIC, "de_DE");
}

std::vector<int> runCopiesOfThisProgram(int copies, const std::string& testFilter, const Environment& environment) {
    // The children inherit these through environ, so they are set before the spawning and can go
    // right after it. They are then unset, not put back to an earlier value.
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    // The child resolves this link before its own image is replaced, so it leads to this same
    // program.
    std::string program = "/proc/self/exe", filter = "--gtest_filter=" + testFilter, brief = "--gtest_brief=1";
    char* const arguments[] = {program.data(), filter.data(), brief.data(), nullptr};
    std::vector<pid_t> children;
    for (int copy = 0; copy < copies; ++copy) {
        pid_t child = 0;
        // All copies start before the first is awaited. A 0 holds the place of one that did not
        // start.
        children.push_back(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) == 0 ? child : 0);
    }
    for (const auto& [name, value] : environment) unsetenv(name.c_str());

    std::vector<int> codes;
    for (const pid_t child : children) {
        int status = 0;
        // The test for 0 must come first, because waitpid would take 0 as any child of the process
        // group. A copy ended by a signal fails WIFEXITED and gives -1.
        const bool ended = child != 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
        codes.push_back(ended ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

std::string environmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

}  // namespace virela::test
