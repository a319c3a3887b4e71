/*
 * Carries out the portable file operations with the Windows API. Paths come in as UTF-8 and are
 * converted for each call, and failures are returned as error codes or file kinds taken from
 * GetLastError. That value lasts only until the next Windows call, so it is read directly after
 * the one that failed. The functions that classify or read a file turn device paths away by their
 * text before they touch them. FileLock keeps its handle open for as long as it lives, while the
 * other functions close theirs before they return.
 */
#include "platform/Files.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <thread>

#include "base/Text.h"
#include "platform/Paths.h"
#include "platform/SystemFiles.h"
#include "platform/windows/WideText.h"

namespace virela::platform {
namespace {

// An open file with less sharing would keep others from reading, writing, renaming or deleting it
// meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr auto kLockPollInterval = std::chrono::milliseconds(5);

// Owns a file handle for the length of a scope. It cannot be copied, since two owners would close
// the same handle twice. Opening may fail, so isOpen must be asked before get is used.
class OpenFile {
public:
    OpenFile(const std::string& path, DWORD access, DWORD creation, DWORD flags)
        : handle_(CreateFileW(toUtf16(path).c_str(), access, kShareAll, nullptr, creation, flags, nullptr)) {}
    ~OpenFile() {
        if (isOpen()) CloseHandle(handle_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// The codes that callers compare are given their portable names.
std::error_code lastError() {
    const DWORD code = GetLastError();
    // This is the code that CREATE_NEW gives for a name already taken.
    if (code == ERROR_FILE_EXISTS) return std::make_error_code(std::errc::file_exists);
    return {static_cast<int>(code), std::system_category()};
}

// The argument must be the result of the Windows call itself, with no other call in between that
// could change the last error.
std::error_code errorUnless(BOOL succeeded) { return succeeded ? std::error_code{} : lastError(); }

FileKind kindOfFailure() {
    const DWORD code = GetLastError();
    // A missing file and a missing folder on the way to it both count as not found. Other
    // failures, such as denied access, leave the kind unknown.
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? FileKind::NotFound : FileKind::Unknown;
}

FileKind kindOf(DWORD attributes) {
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::Folder : FileKind::Regular;
}

// Even a query can connect to a pipe or wake a device, so such paths are recognised by their text.
bool isDevicePath(const std::string& path) {
    const std::string native = withNativeSeparators(path);
    if (native.starts_with(R"(\\.\)") || native.starts_with(R"(\??\)")) return true;
    if (native.starts_with(R"(\\?\)")) {
        const std::string_view rest = std::string_view(native).substr(4);
        // After the prefix, "C:\a" has ":\" at its second place and is an ordinary path, as is one
        // that starts with "UNC\". Whatever else follows the prefix is taken for a device.
        return !(rest.size() > 2 && rest.substr(1, 2) == ":\\") && !rest.starts_with("UNC\\");
    }
    const auto components = pathComponents(native);
    // Named pipes on a server look like a share called "pipe", as in \\server\pipe\name.
    if (native.starts_with(R"(\\)") && components.size() > 1 && equalsIgnoreCase(components[1], "pipe")) return true;
    return isDeviceName(fileName(native));
}

// Windows refuses to remove or replace what is marked read-only. A link keeps its mark, since the mark may be its
// target's.
void clearReadOnly(const std::wstring& path, DWORD attributes) {
    constexpr DWORD kReadOnly = FILE_ATTRIBUTE_READONLY;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kReadOnly) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        SetFileAttributesW(path.c_str(), attributes & ~kReadOnly);
}

std::error_code writeAll(const OpenFile& file, std::string_view content) {
    DWORD written = 0;
    if (!WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr))
        return lastError();
    // The call takes a 32-bit size, so larger content is cut short by the cast. Comparing with the
    // full size catches that: 4 GiB and 1 byte would write 1 byte and end as an io_error.
    return written == content.size() ? std::error_code{} : std::make_error_code(std::errc::io_error);
}

}  // namespace

char pathSeparator() { return '\\'; }

bool isAbsolutePath(std::string_view path) {
    const std::string start = withNativeSeparators(path.substr(0, 3));
    // "C:\a", "c:/a" and "\\server" are absolute. "C:a" and "\a" are not, since they depend on the
    // current folder or drive.
    return start.size() == 3 && (start.starts_with(R"(\\)") || (isLower(toLower(start[0])) && start.ends_with(":\\")));
}

FileKind fileKind(const std::string& path) {
    if (isDevicePath(path)) return FileKind::Other;
    // Asking only for attributes also works on files whose content may not be read. Without the
    // backup flag, folders could not be opened. Links are followed, so the answer is about the
    // target.
    const OpenFile file(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!file.isOpen()) return kindOfFailure();
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return FileKind::Other;
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file.get(), &info) ? kindOf(info.dwFileAttributes) : FileKind::Unknown;
}

FileKind fileKindUnfollowed(const std::string& path) {
    if (isDevicePath(path)) return FileKind::Other;
    const std::wstring wide = toUtf16(path);
    // These attributes belong to the entry itself and not to a link's target. Only a reparse point
    // needs the second look below.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return kindOfFailure();
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return kindOf(attributes);

    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(wide.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return FileKind::Unknown;
    FindClose(search);
    // For a reparse point, the search puts the tag in this field.
    const DWORD tag = entry.dwReserved0;
    if (tag == IO_REPARSE_TAG_SYMLINK) return FileKind::Link;
    // A tag that names no other place, such as a cloud folder's, marks an ordinary entry. One that cannot be read
    // might lead anywhere.
    return tag == 0 || IsReparseTagNameSurrogate(tag) ? FileKind::Junction : kindOf(attributes);
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes, LargerFile larger) {
    if (isDevicePath(path)) return std::nullopt;
    const OpenFile file(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    LARGE_INTEGER size{};
    if (!file.isOpen() || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size))
        return std::nullopt;
    // The smallest of the file's size, the caller's limit and what one ReadFile call can take.
    // With 10 bytes and a limit of 4, 4 are wanted: Refuse returns nothing, otherwise the first 4
    // bytes are read.
    const auto wanted =
        static_cast<DWORD>(std::min<std::size_t>({static_cast<std::size_t>(size.QuadPart), maxBytes, MAXDWORD}));
    if (wanted < size.QuadPart && larger == LargerFile::Refuse) return std::nullopt;

    std::string content(wanted, '\0');
    DWORD read = 0;
    // The file may shrink after its size was taken. A short read returns nothing, so that no
    // padding zeros pass for content.
    if (!ReadFile(file.get(), content.data(), wanted, &read, nullptr) || read != wanted) return std::nullopt;
    return content;
}

std::error_code writeNewFile(const std::string& path, std::string_view content) {
    std::error_code error;
    {
        // CREATE_NEW fails if the name is taken. That returns before the clean-up below, so a file
        // that was there before is never removed.
        const OpenFile file(path, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (!file.isOpen()) return lastError();
        error = writeAll(file, content);
        // Success is reported only after Windows has been asked to put the content on the disk.
        if (!error && !FlushFileBuffers(file.get())) error = lastError();
    }
    // The inner scope has closed the handle by now, so the half-written file can really go. The
    // caller gets the first error, not that of the removal.
    if (error) removeEntry(path);
    return error;
}

std::error_code createFolder(const std::string& path) {
    return errorUnless(CreateDirectoryW(toUtf16(path).c_str(), nullptr));
}

// NTFS keeps the names of a folder in its journal in order, so where the file system refuses to flush a folder, the
// flush of a file that comes later still sends them to the disk first.
std::error_code syncFolder(const std::string& path) {
    // Flushing needs write access, and opening a folder needs the backup flag. Failure of either
    // is ignored, so the result is always success.
    const OpenFile folder(path, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (folder.isOpen()) FlushFileBuffers(folder.get());
    return {};
}

bool isNotFound(std::error_code error) {
    return error.category() == std::system_category() &&
           (error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND);
}

std::error_code renameFile(const std::string& from, const std::string& to, ReadOnly readOnly) {
    // The copy flag allows a move to another volume, where Windows copies the file and then
    // deletes the source.
    constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
    const std::wstring target = toUtf16(to);
    // The mark on the file about to be replaced is in the way, not one on the source.
    if (readOnly == ReadOnly::Override) clearReadOnly(target, GetFileAttributesW(target.c_str()));
    return errorUnless(MoveFileExW(toUtf16(from).c_str(), target.c_str(), kReplace));
}

std::error_code renameWithoutReplacing(const std::string& from, const std::string& to) {
    // Without the replace flag the move itself refuses a taken name, so no separate check is
    // needed that another process could overtake.
    if (MoveFileExW(toUtf16(from).c_str(), toUtf16(to).c_str(), MOVEFILE_COPY_ALLOWED)) return {};
    const DWORD code = GetLastError();
    return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
               ? std::make_error_code(std::errc::file_exists)
               : std::error_code(static_cast<int>(code), std::system_category());
}

std::error_code removeEntry(const std::string& path, ReadOnly readOnly) {
    const std::wstring wide = toUtf16(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
    if (readOnly == ReadOnly::Override) clearReadOnly(wide, attributes);
    // Windows has separate calls for folders and files, and a link to a folder needs the folder's
    // call, which removes the link and not its target. A folder must be empty.
    return errorUnless(attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryW(wide.c_str())
                                                             : DeleteFileW(wide.c_str()));
}

FolderListing listFolder(const std::string& path) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(toUtf16(joinPath(path, "*")).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return {{}, lastError()};
    FolderListing listing;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") listing.names.push_back(toUtf8(name));
    } while (FindNextFileW(search, &entry));
    // The loop ends in the same way after the last entry and after a failure, and only this code
    // tells them apart. It is read before FindClose can change it. After a failure, the names
    // found so far are returned with the error.
    if (GetLastError() != ERROR_NO_MORE_FILES) listing.error = lastError();
    FindClose(search);
    // File systems differ in the order they list names, so sorting makes the result the same
    // everywhere.
    std::ranges::sort(listing.names);
    return listing;
}

ResolvedPath canonicalPath(const std::string& path) {
    const OpenFile file(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!file.isOpen()) return {{}, lastError()};
    // The first call returns the size with the closing zero, the second the length without it. A
    // path of 10 characters gives 11, a buffer of 12, and then 10. The extra 1 keeps the buffer
    // from being empty if the first call fails.
    std::wstring resolved(GetFinalPathNameByHandleW(file.get(), nullptr, 0, 0) + 1, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(file.get(), resolved.data(), static_cast<DWORD>(resolved.size()), 0);
    if (length == 0 || length >= resolved.size()) return {{}, lastError()};
    resolved.resize(length);
    return {toUtf8(resolved), {}};
}

// Opens the lock file, creating it if needed, and tries for an exclusive lock until the patience
// runs out. The constructor reports nothing: isOpen tells whether the file could be opened, and
// held_ whether the lock was won.
FileLock::FileLock(const std::string& path, std::chrono::milliseconds patience)
    : file_(reinterpret_cast<std::intptr_t>(CreateFileW(toUtf16(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))) {
    const auto handle = reinterpret_cast<HANDLE>(file_);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    OVERLAPPED start{};  // the first byte, which need not exist
    // The lock is tried before the clock is looked at, so even a patience of zero makes one
    // attempt. Only a lock held by someone else is worth another try, and other errors end the
    // loop at once.
    while (handle != INVALID_HANDLE_VALUE &&
           !(held_ = LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) &&
           GetLastError() == ERROR_LOCK_VIOLATION && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kLockPollInterval);
}

bool FileLock::isOpen() const { return reinterpret_cast<HANDLE>(file_) != INVALID_HANDLE_VALUE; }

FileLock::~FileLock() {
    const auto handle = reinterpret_cast<HANDLE>(file_);
    if (handle == INVALID_HANDLE_VALUE) return;
    OVERLAPPED start{};
    // The range must be the one that was locked: 1 byte from offset 0. Closing alone would also
    // free it, but Windows does not promise when.
    if (held_) UnlockFileEx(handle, 0, 1, 0, &start);
    CloseHandle(handle);
}

std::string errorMessage(std::error_code error) {
    // Codes with portable names, such as file_exists, bring their own text. The others are Windows
    // codes, which the system explains.
    if (error.category() != std::system_category()) return error.message();
    wchar_t text[512]{};
    // Some messages have places for arguments. There are none to give, so the places are left as
    // they are.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(error.value()), 0, text, std::size(text), nullptr);
    // System messages end with a line break, which is trimmed. For an unknown code the buffer
    // stays zeroed and the text is empty.
    return std::string(trim(toUtf8(text)));
}

}  // namespace virela::platform
