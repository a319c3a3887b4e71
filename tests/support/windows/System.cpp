#include "tests/support/System.h"

#include <windows.h>

#include <clocale>
#include <iterator>
#include <span>
#include <string_view>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/windows/WideText.h"

namespace virela::test {
namespace {

HKEY createKey(HKEY parent, const std::wstring& name, DWORD options = 0) {
    HKEY key = nullptr;
    RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_VOLATILE | options, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    return key;
}

// Makes `copy` stand for the machine's key at `path`: it takes that key's values, and each subkey links to the real one
// but for the next on the way, which is made the same way in turn. What a process reads through the copy is then what
// it would read from the machine, but for the values that are changed in the copy itself.
void mirrorMachineKey(HKEY copy, const std::wstring& path, std::span<const std::wstring_view> way) {
    HKEY real = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &real) != ERROR_SUCCESS) return;
    DWORD longestName = 0, longestValue = 0;
    RegQueryInfoKeyW(real, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName, &longestValue,
                     nullptr, nullptr);
    std::wstring name(longestName + 1, L'\0');
    std::vector<BYTE> data(longestValue);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = longestName + 1, type = 0, size = longestValue;
        if (RegEnumValueW(real, index, name.data(), &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            break;
        RegSetValueExW(copy, name.c_str(), 0, type, data.data(), size);
    }
    wchar_t subkey[256];  // the longest name that a key may have
    for (DWORD index = 0;; ++index) {
        DWORD length = std::size(subkey);
        if (RegEnumKeyExW(real, index, subkey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::wstring subpath = path.empty() ? subkey : path + L"\\" + subkey;
        const bool onTheWay =
            !way.empty() && CompareStringOrdinal(subkey, -1, way.front().data(), static_cast<int>(way.front().size()),
                                                 TRUE) == CSTR_EQUAL;
        const HKEY child = createKey(copy, subkey, onTheWay ? 0 : REG_OPTION_CREATE_LINK);
        if (onTheWay) {
            mirrorMachineKey(child, subpath, way.subspan(1));
        } else {
            const std::wstring target = L"\\Registry\\Machine\\" + subpath;
            RegSetValueExW(child, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                           static_cast<DWORD>(target.size() * sizeof(wchar_t)));
        }
        RegCloseKey(child);
    }
    RegCloseKey(real);
}

}  // namespace

// The shell looks the folders up in the user's registry, which this process alone swaps for a key of its own. That key
// is volatile, so it lasts only until the user logs off.
void redirectUserFolders(const std::string& folder) {
    const HKEY user = createKey(HKEY_CURRENT_USER, L"Software\\VirelaTests\\" + std::to_wstring(GetCurrentProcessId()));
    const HKEY explorer = createKey(user, LR"(Software\Microsoft\Windows\CurrentVersion\Explorer)");
    const std::wstring path = platform::toUtf16(folder);
    const auto bytes = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
    for (const wchar_t* list : {L"User Shell Folders", L"Shell Folders"}) {
        const HKEY folders = createKey(explorer, list);
        for (const wchar_t* name : {L"AppData", L"Local AppData"})
            RegSetKeyValueW(folders, nullptr, name, REG_SZ, path.c_str(), bytes);
    }
    RegOverridePredefKey(HKEY_CURRENT_USER, user);
}

// The module looks for the master's library among the machine's common program files, which the shell finds in the
// machine's registry. This process alone swaps that for a copy whose common program files are a folder beside the
// tests, where the build puts the stand-in under the real library's name. It stays loaded.
bool keepOutsideTuningMastersAway() {
    const std::string folder = platform::moduleFolder() + "\\common_files";
    const HKEY machine = createKey(HKEY_CURRENT_USER,
                                   L"Software\\VirelaTests\\" + std::to_wstring(GetCurrentProcessId()) + L"\\Machine");
    constexpr std::wstring_view way[] = {L"Software", L"Microsoft", L"Windows", L"CurrentVersion"};
    mirrorMachineKey(machine, L"", way);
    const HKEY current = createKey(machine, LR"(Software\Microsoft\Windows\CurrentVersion)");
    const std::wstring path = platform::toUtf16(folder);
    RegSetValueExW(current, L"CommonFilesDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(current);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine);
    RegCloseKey(machine);
    const std::string library = platform::mtsLibraryPath();
    return library == platform::joinPath(folder, "MTS-ESP\\LIBMTS.dll") &&
           LoadLibraryW(platform::toUtf16(library).c_str()) != nullptr;
}

bool createLink(const std::string& link, const std::string& target) {
    const bool toFolder = platform::fileKind(target) == platform::FileKind::Folder;
    CreateSymbolicLinkW(platform::toUtf16(link).c_str(), platform::toUtf16(target).c_str(),
                        toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    return platform::fileKindUnfollowed(link) == platform::FileKind::Link;  // Wine reports success without making one
}

bool useDecimalCommaLocale(const std::string& /*folder*/) { return std::setlocale(LC_NUMERIC, "German") != nullptr; }

std::vector<int> runCopiesOfThisProgram(int copies, const std::string& testFilter, const Environment& environment) {
    for (const auto& [name, value] : environment)
        SetEnvironmentVariableW(platform::toUtf16(name).c_str(), platform::toUtf16(value).c_str());
    wchar_t program[MAX_PATH]{};
    GetModuleFileNameW(nullptr, program, std::size(program));
    const std::wstring commandLine =
        L"\"" + std::wstring(program) + L"\" --gtest_brief=1 --gtest_filter=" + platform::toUtf16(testFilter);
    std::vector<HANDLE> children;
    for (int copy = 0; copy < copies; ++copy) {
        std::wstring line = commandLine;
        STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
        PROCESS_INFORMATION child{};
        const bool started =
            CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
        if (started) CloseHandle(child.hThread);
        children.push_back(started ? child.hProcess : nullptr);
    }
    for (const auto& [name, value] : environment) SetEnvironmentVariableW(platform::toUtf16(name).c_str(), nullptr);

    std::vector<int> codes;
    for (const HANDLE child : children) {
        DWORD code = 0;
        const bool ended =
            child && WaitForSingleObject(child, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(child, &code);
        codes.push_back(ended ? static_cast<int>(code) : -1);
        if (child) CloseHandle(child);
    }
    return codes;
}

std::string environmentVariable(const std::string& name) {
    const std::wstring wideName = platform::toUtf16(name);
    std::wstring value(GetEnvironmentVariableW(wideName.c_str(), nullptr, 0), L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    value.resize(length < value.size() ? length : 0);
    return platform::toUtf8(value);
}

}  // namespace virela::test
