/*
 * Diverts the program's calls to five Windows file functions, so that tests can see flushes,
 * renames and opened files, slow the flushes down and meet read-only files that are refused. The
 * constructor puts the fakes into the import table and keeps the system's addresses; the
 * destructor puts those back. Each fake does its extra work and then calls the kept address,
 * unless it refuses. Only calls made through the main program's own import table are diverted, not
 * those inside other modules.
 */
#include "tests/library/FakeFileLayer.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/Paths.h"
#include "platform/windows/WideText.h"

namespace virela::test {
namespace {

std::mutex callsMutex;
std::vector<std::string> calls;
std::atomic<std::chrono::milliseconds::rep> flushDelay{0};

void note(std::string call) {
    const std::scoped_lock lock(callsMutex);
    calls.push_back(std::move(call));
}

std::string nameOf(const wchar_t* path) { return std::string(platform::fileName(platform::toUtf8(path))); }

// Every call of this program to a system function goes through a slot of its import table.
void* replaceImport(const char* function, void* replacement) {
    // A module's handle is the address where its image begins, and the offsets in its headers
    // count from there.
    auto* image = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* headers =
        reinterpret_cast<IMAGE_NT_HEADERS*>(image + reinterpret_cast<IMAGE_DOS_HEADER*>(image)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The list of imported libraries ends with an entry whose fields are zero.
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(image + imports.VirtualAddress); library->Name;
         ++library) {
        // Two arrays run side by side: one still has the names, the other got the functions'
        // addresses from the loader. The name at one position tells which slot to change.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(image + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(image + library->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // A function imported by number has no name to compare, and its entry must not be read
            // as an address.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* named = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(image + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) != 0) continue;
            DWORD protection = 0;
            // The table may lie in read-only memory, where a plain write would crash, so the page
            // is opened for the write and then gets its earlier protection back.
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection);
            const auto original = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
            return original;
        }
    }
    return nullptr;
}

bool isReadOnly(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    // For a missing file the attributes come back with all bits set, the read-only bit among them,
    // so that value has to be ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

BOOL refuse() {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// The system's own addresses, filled in by the constructor. The fakes must call through these: a
// call by name would go through the changed slot and come back to the fake.
decltype(&FlushFileBuffers) systemFlush;
decltype(&MoveFileExW) systemMove;
decltype(&CreateFileW) systemOpen;
decltype(&DeleteFileW) systemDelete;
decltype(&RemoveDirectoryW) systemRemoveFolder;

BOOL WINAPI flush(HANDLE file) {
    wchar_t path[MAX_PATH + 8]{};
    GetFinalPathNameByHandleW(file, path, MAX_PATH, 0);
    note("flush " + nameOf(path));
    // The delay comes after the note, whose lock is free again by then, so a slow flush does not
    // hold up other threads' records.
    if (const auto delay = flushDelay.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return systemFlush(file);
}

BOOL WINAPI move(const wchar_t* from, const wchar_t* to, DWORD flags) {
    note("rename " + nameOf(from) + ' ' + nameOf(to));
    // It is the target's mark that counts, since replacing a read-only file is what gets refused.
    // The attempt is recorded either way.
    return isReadOnly(to) ? refuse() : systemMove(from, to, flags);
}

HANDLE WINAPI openFile(const wchar_t* path, DWORD access, DWORD sharing, SECURITY_ATTRIBUTES* security, DWORD creation,
                       DWORD flags, HANDLE model) {
    if (path) note("look " + nameOf(path));
    return systemOpen(path, access, sharing, security, creation, flags, model);
}

BOOL WINAPI removeFile(const wchar_t* path) { return isReadOnly(path) ? refuse() : systemDelete(path); }

BOOL WINAPI removeFolder(const wchar_t* path) { return isReadOnly(path) ? refuse() : systemRemoveFolder(path); }

// Taking the variable and the fake as the same Function type makes the compiler check that the
// fake's signature fits the system's.
template <typename Function>
void replace(const char* name, Function& system, Function fake) {
    system = reinterpret_cast<Function>(replaceImport(name, reinterpret_cast<void*>(fake)));
}

}  // namespace

FakeFileLayer::FakeFileLayer() {
    // Drops what an earlier layer recorded and nobody took, so that the list starts empty.
    takeCalls();
    replace("FlushFileBuffers", systemFlush, &flush);
    replace("MoveFileExW", systemMove, &move);
    replace("CreateFileW", systemOpen, &openFile);
    replace("DeleteFileW", systemDelete, &removeFile);
    replace("RemoveDirectoryW", systemRemoveFolder, &removeFolder);
}

FakeFileLayer::~FakeFileLayer() {
    flushDelay = 0;
    // The returned address of the fake is not needed. A function the program does not import has
    // no slot, so there was nothing to change and there is nothing to restore.
    replaceImport("FlushFileBuffers", reinterpret_cast<void*>(systemFlush));
    replaceImport("MoveFileExW", reinterpret_cast<void*>(systemMove));
    replaceImport("CreateFileW", reinterpret_cast<void*>(systemOpen));
    replaceImport("DeleteFileW", reinterpret_cast<void*>(systemDelete));
    replaceImport("RemoveDirectoryW", reinterpret_cast<void*>(systemRemoveFolder));
}

void FakeFileLayer::slowFlushesBy(std::chrono::milliseconds delay) { flushDelay = delay.count(); }

std::vector<std::string> FakeFileLayer::takeCalls() {
    const std::scoped_lock lock(callsMutex);
    return std::exchange(calls, {});
}

}  // namespace virela::test
