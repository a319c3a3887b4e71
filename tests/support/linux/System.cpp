#include "tests/support/System.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>

namespace virela::test {

void redirectUserFolders(const std::string& folder) {
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
}

bool createLink(const std::string& link, const std::string& target) {
    return symlink(target.c_str(), link.c_str()) == 0;
}

bool useDecimalCommaLocale(const std::string& folder) {
    setenv("LOCPATH", folder.c_str(), 1);
    return std::system("localedef -i de_DE -f ISO-8859-1 \"$LOCPATH/de_DE\"") == 0 &&
           std::setlocale(LC_NUMERIC, "de_DE");
}

}  // namespace virela::test
