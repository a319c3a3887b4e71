#include "tests/support/System.h"

#include <windows.h>

#include <clocale>
#include <iterator>

#include "platform/Files.h"
#include "platform/windows/WideText.h"

namespace virela::test {

// The shell looks the folders up in the user's registry, which this process alone swaps for a key of its own. That key
// is volatile, so it lasts only until the user logs off.
void redirectUserFolders(const std::string& folder) {
    const auto createKey = [](HKEY parent, const std::wstring& name) {
        HKEY key = nullptr;
        RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        return key;
    };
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

// The module looks for the master's library among the machine's common program files, which the tests' own Wine
// prefix leaves empty.
bool keepOutsideTuningMastersAway() { return true; }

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
