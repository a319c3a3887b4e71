/*
 * Asks Windows for the user's data folders, this module's own folder and the place of the MTS-ESP
 * library, all as UTF-8. A known folder that Windows cannot give comes back as an empty string.
 */
#include "platform/Folders.h"

#include <windows.h>

#include <shlobj.h>

#include "platform/Paths.h"
#include "platform/windows/WideText.h"

namespace virela::platform {
namespace {

std::string knownFolder(int id) {
    wchar_t path[MAX_PATH]{};
    return SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path)) ? toUtf8(path) : "";
}

}  // namespace

std::string roamingDataFolder() { return knownFolder(CSIDL_APPDATA); }

std::string localDataFolder() { return knownFolder(CSIDL_LOCAL_APPDATA); }

std::string moduleFolder() {
    constexpr DWORD kLongestPath = 32768;
    // The address lies in this module, so a plug-in gets its own folder and not the host's.
    constexpr DWORD kByAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(kByAddress, reinterpret_cast<LPCWSTR>(&moduleFolder), &module)) return {};
    std::wstring path(kLongestPath, L'\0');
    // Cuts the buffer to the length written, without the terminating null.
    path.resize(GetModuleFileNameW(module, path.data(), kLongestPath));
    return std::string(parentPath(toUtf8(path)));
}

std::string mtsLibraryPath() {
    const std::string common = knownFolder(CSIDL_PROGRAM_FILES_COMMON);
    return common.empty() ? "" : joinPath(common, "MTS-ESP\\LIBMTS.dll");
}

}  // namespace virela::platform
