#include "tests/support/System.h"

#include <unistd.h>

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

}  // namespace virela::test
