#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The file system, for the main thread. Failures are returned, never thrown.
namespace virela::platform {

enum class FileKind {
    NotFound,  // there is definitely nothing
    Unknown,   // the query failed, so there may be something
    Regular,
    Folder,
    Link,      // a symbolic link
    Junction,  // Windows only
    Other,     // a pipe, a device or a socket
};

FileKind fileKind(const std::string& path);            // of whatever a link leads to
FileKind fileKindUnfollowed(const std::string& path);  // of the link itself

enum class LargerFile { Refuse, Cut };

// Reads a regular file up to a size. Pipes and devices, which could block for ever, are refused.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes,
                                           LargerFile larger = LargerFile::Refuse);

// Creates a file that must not exist (std::errc::file_exists) and writes it through to the disk, or removes it again.
// So a file that replaces another has reached the disk first, and a power cut leaves the one or the other.
std::error_code writeNewFile(const std::string& path, std::string_view content);

std::error_code createFolders(const std::string& path);  // with its missing parents

// Sends a folder's list of names to the disk, so that the files created, renamed or removed in it stay so after a
// power cut.
std::error_code syncFolder(const std::string& path);

// Whether what Windows marks read-only is removed or replaced all the same: only in the plug-in's own folders. Linux
// has no such mark.
enum class ReadOnly { Respect, Override };

// Replaces a file at `to` in one step.
std::error_code renameFile(const std::string& from, const std::string& to, ReadOnly readOnly = ReadOnly::Respect);

// Moves a file to `to` in one step where nothing is there, and otherwise leaves both as they are and answers
// std::errc::file_exists. A Linux file system with neither a rename that refuses to replace nor second names for a file
// leaves only a look before the rename, which another process may still pass at the same moment.
std::error_code renameWithoutReplacing(const std::string& from, const std::string& to);

// Removes a file, an empty folder, or a link or junction itself.
std::error_code removeEntry(const std::string& path, ReadOnly readOnly = ReadOnly::Respect);

// Removes a folder and all in it. Links and junctions are removed, never followed.
std::error_code removeTree(const std::string& path, ReadOnly readOnly = ReadOnly::Respect);

struct FolderListing {
    std::vector<std::string> names;  // those found before any error, in ascending byte order
    std::error_code error;
};
FolderListing listFolder(const std::string& path);

struct ResolvedPath {
    std::string path;
    std::error_code error;
};
// The path of something that exists, with every link and junction resolved.
ResolvedPath canonicalPath(const std::string& path);

// While it lives, other processes that ask for the lock of the same file wait. The file stays behind. Not held when
// the file cannot be opened, or when another process kept the lock for the whole wait.
class FileLock {
public:
    FileLock(const std::string& path, std::chrono::milliseconds patience);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return held_; }
    bool isOpen() const;

private:
    std::intptr_t file_;  // the system's descriptor or handle
    bool held_ = false;
};

// The system's own words, as UTF-8.
std::string errorMessage(std::error_code error);

}  // namespace virela::platform
