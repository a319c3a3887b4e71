/*
 * Implements the file routines on POSIX and Linux calls. Most of them turn a call's result into an
 * error code through errorOf or lastError, which read errno, so nothing that could change errno
 * may come between the call and that reading. Kinds of file come from kindOf, whether the status
 * was taken by path, by link or from an open descriptor. FileLock holds its lock through an open
 * descriptor.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "base/Utf8.h"
#include "platform/Paths.h"
#include "platform/SystemFiles.h"

namespace virela::platform {
namespace {

constexpr auto kLockPollInterval = std::chrono::milliseconds(5);

std::error_code lastError() { return {errno, std::generic_category()}; }

// For calls that return 0 on success. A success may leave an old errno behind, so it is read only
// after a failure.
std::error_code errorOf(int result) { return result == 0 ? std::error_code{} : lastError(); }

FileKind kindOf(int result, const struct stat& status) {
    // A path that runs through something other than a folder (ENOTDIR) leads nowhere either. Other
    // failures, such as a denied permission, leave open whether something is there.
    if (result != 0) return errno == ENOENT || errno == ENOTDIR ? FileKind::NotFound : FileKind::Unknown;
    if (S_ISREG(status.st_mode)) return FileKind::Regular;
    if (S_ISDIR(status.st_mode)) return FileKind::Folder;
    // A link shows up only in a status from lstat, as stat and fstat describe what was reached.
    return S_ISLNK(status.st_mode) ? FileKind::Link : FileKind::Other;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct FolderCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};

}  // namespace

char pathSeparator() { return '/'; }

bool isAbsolutePath(std::string_view path) { return path.starts_with('/'); }

FileKind fileKind(const std::string& path) {
    struct stat status {};
    return kindOf(stat(path.c_str(), &status), status);
}

FileKind fileKindUnfollowed(const std::string& path) {
    struct stat status {};
    return kindOf(lstat(path.c_str(), &status), status);
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes, LargerFile larger) {
    // Merely opening some devices has effects, so look first; then look again at what was really opened.
    if (fileKind(path) != FileKind::Regular) return std::nullopt;
    // Should a pipe have taken the file's place since the look, O_NONBLOCK keeps the opening from
    // waiting for a writer. O_NOCTTY keeps a terminal from becoming the process's own.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    const std::unique_ptr<std::FILE, FileCloser> file(fdopen(descriptor, "rb"));
    // Only a successful fdopen takes over the descriptor, so after a failure it must be closed by
    // hand.
    if (!file) {
        close(descriptor);
        return std::nullopt;
    }
    struct stat status {};
    if (kindOf(fstat(descriptor, &status), status) != FileKind::Regular) return std::nullopt;
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size > maxBytes && larger == LargerFile::Refuse) return std::nullopt;

    // With Cut, a file of 10 bytes and a limit of 4 gives its first 4 bytes. An empty file gives
    // an empty string, not nullopt.
    std::string content(std::min(size, maxBytes), '\0');
    // A file that shrank after its size was taken counts as a failure, so no padding zeros get
    // out.
    if (std::fread(content.data(), 1, content.size(), file.get()) != content.size()) return std::nullopt;
    return content;
}

std::error_code writeNewFile(const std::string& path, std::string_view content) {
    // The "x" makes the opening fail if the file exists. That failure returns before the clean-up
    // below, so a file that was already there is not removed.
    std::FILE* file = std::fopen(path.c_str(), "wbxe");
    if (!file) return lastError();
    std::error_code error;
    // The content is written as one item, so 1 means all of it. Empty content would give 0 and
    // look like a failure.
    if (!content.empty() && std::fwrite(content.data(), content.size(), 1, file) != 1) error = lastError();
    // fsync sees only what the kernel has, so the stream's own buffer must be flushed first.
    if (!error && (std::fflush(file) != 0 || fsync(fileno(file)) != 0)) error = lastError();
    // The file is closed whatever happened before, and an earlier error is kept over one from
    // closing.
    if (std::fclose(file) != 0 && !error) error = lastError();
    if (error) removeEntry(path);
    return error;
}

std::error_code createFolder(const std::string& path) { return errorOf(mkdir(path.c_str(), 0777)); }

std::error_code syncFolder(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return lastError();
    // The error is taken before close, which may change errno.
    const std::error_code error = errorOf(fsync(descriptor));
    close(descriptor);
    return error;
}

bool isNotFound(std::error_code error) { return error == std::errc::no_such_file_or_directory; }

std::error_code renameFile(const std::string& from, const std::string& to, ReadOnly /*readOnly*/) {
    return errorOf(std::rename(from.c_str(), to.c_str()));
}

std::error_code renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // These two codes say that the file system or the kernel lacks this kind of rename. Anything
    // else, such as EEXIST for a taken name, is the final answer.
    if (errno != EINVAL && errno != ENOSYS) return lastError();
    // A file system that cannot rename so can still make a second name for a file, which refuses to replace as well.
    if (fileKindUnfollowed(from) != FileKind::Folder) {
        // The new name exists before the old one goes, so the file is never without a name.
        if (link(from.c_str(), to.c_str()) == 0) {
            unlink(from.c_str());
            return {};
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return lastError();
    }
    // A folder has but one name, and never replaces one that holds anything. On a file system that makes no second
    // names either, only a look before the rename is left.
    if (fileKindUnfollowed(to) != FileKind::NotFound) return std::make_error_code(std::errc::file_exists);
    return errorOf(std::rename(from.c_str(), to.c_str()));
}

std::error_code removeEntry(const std::string& path, ReadOnly /*readOnly*/) {
    // std::remove deletes a link itself and takes a folder only when it is empty.
    return errorOf(std::remove(path.c_str()));
}

FolderListing listFolder(const std::string& path) {
    const std::unique_ptr<DIR, FolderCloser> folder(opendir(path.c_str()));
    if (!folder) return {{}, lastError()};
    FolderListing listing;
    for (;;) {
        // readdir returns null both at the end and on an error. Only an errno cleared before each
        // call tells them apart, and at the end it leaves lastError() without an error.
        errno = 0;
        const dirent* entry = readdir(folder.get());
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") listing.names.emplace_back(name);
    }
    listing.error = lastError();
    std::ranges::sort(listing.names);
    return listing;
}

ResolvedPath canonicalPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, so it must go back through
    // free.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? ResolvedPath{resolved.get(), {}} : ResolvedPath{{}, lastError()};
}

FileLock::FileLock(const std::string& path, std::chrono::milliseconds patience)
    : file_(open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // flock has no time limit, so it is tried without blocking until the deadline. With a patience
    // of 12 ms the tries come at about 0, 5, 10 and 15 ms; with 0 there is still one. An error
    // other than EWOULDBLOCK ends the wait at once.
    while (file_ >= 0 && !(held_ = flock(static_cast<int>(file_), LOCK_EX | LOCK_NB) == 0) && errno == EWOULDBLOCK &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kLockPollInterval);
}

bool FileLock::isOpen() const { return file_ >= 0; }

FileLock::~FileLock() {
    if (file_ >= 0) close(static_cast<int>(file_));  // which releases the lock
}

std::string errorMessage(std::error_code error) { return toValidUtf8(error.message()); }

}  // namespace virela::platform
