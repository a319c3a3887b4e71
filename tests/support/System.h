#pragma once

#include <string>

// What the tests need from each system beyond platform/.
namespace virela::test {

// Keeps the tests away from the user's own library. Under Wine, scripts/test does that with a prefix of its own.
void redirectUserFolders(const std::string& folder);

// False where the system makes no symbolic links.
bool createLink(const std::string& link, const std::string& target);

}  // namespace virela::test
