#include "platform/linux/HelperProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace virela::platform {
namespace {

constexpr int kExitGraceMs = 200;
// The kernel may grant less; the page then takes more polls to cross.
constexpr int kSendBufferBytes = 4 << 20;

std::optional<pid_t> spawn(const std::string& program, int socket) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, socket, kViewSocketDescriptor);
    // The helper must not keep the host's sound card, files or other editors' sockets open.
    posix_spawn_file_actions_addclosefrom_np(&actions, kViewSocketDescriptor + 1);

    // Audio hosts often block signals, and a child would inherit that.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t process = 0;
    const int error = posix_spawn(&process, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? std::optional(process) : std::nullopt;
}

}  // namespace

std::unique_ptr<HelperProcess> HelperProcess::start(const std::string& program) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);

    const auto process = spawn(program, ends[1]);
    close(ends[1]);
    if (!process) {
        close(ends[0]);
        return nullptr;
    }
    return std::make_unique<HelperProcess>(*process, ends[0]);
}

HelperProcess::~HelperProcess() {
    channel_.reset();
    for (int waitedMs = 0; waitedMs < kExitGraceMs; ++waitedMs) {
        // An error means that the host has collected the process itself, and its id may be another's by now.
        if (waitpid(process_, nullptr, WNOHANG) != 0) return;
        usleep(1000);
    }
    kill(process_, SIGKILL);
    while (waitpid(process_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace virela::platform
