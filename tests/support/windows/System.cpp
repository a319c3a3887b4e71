#include "tests/support/System.h"

#include <windows.h>

#include <clocale>

#include "platform/Files.h"
#include "platform/windows/WideText.h"

namespace virela::test {

void redirectUserFolders(const std::string& /*folder*/) {}

bool createLink(const std::string& link, const std::string& target) {
    const bool toFolder = platform::fileKind(target) == platform::FileKind::Folder;
    CreateSymbolicLinkW(platform::toUtf16(link).c_str(), platform::toUtf16(target).c_str(),
                        toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    return platform::fileKindUnfollowed(link) == platform::FileKind::Link;  // Wine reports success without making one
}

bool useDecimalCommaLocale(const std::string& /*folder*/) { return std::setlocale(LC_NUMERIC, "German") != nullptr; }

}  // namespace virela::test
