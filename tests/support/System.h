#pragma once

#include <string>

// What the tests need from each system beyond platform/.
namespace virela::test {

// Keeps the tests away from the user's own library, and from each other's.
void redirectUserFolders(const std::string& folder);

// False where the system makes no symbolic links.
bool createLink(const std::string& link, const std::string& target);

// Makes the C library print and read numbers with a comma, as some hosts do. It may need the folder for the locale.
bool useDecimalCommaLocale(const std::string& folder);

}  // namespace virela::test
