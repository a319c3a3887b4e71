#pragma once

#include <string>
#include <utility>
#include <vector>

// What the tests need from each system beyond platform/.
namespace virela::test {

// Keeps the tests away from the user's own library, and from each other's.
void redirectUserFolders(const std::string& folder);

// Has the engines of this program take the tests' own stand-in for the library of an MTS-ESP master, which has no
// master until a test asks for one, so that a master running on the machine does not retune what the tests measure.
// False when the stand-in cannot be loaded.
bool keepOutsideTuningMastersAway();

// False where the system makes no symbolic links.
bool createLink(const std::string& link, const std::string& target);

// Makes the C library print and read numbers with a comma, as some hosts do. It may need the folder for the locale.
bool useDecimalCommaLocale(const std::string& folder);

// Runs copies of this test program at once, each running only the tests that the filter names, with the variables
// added to its environment. Gives their exit codes, -1 for a copy that could not run or did not end by itself.
using Environment = std::vector<std::pair<std::string, std::string>>;
std::vector<int> runCopiesOfThisProgram(int copies, const std::string& testFilter, const Environment& environment);
// As UTF-8; empty when the variable is not set.
std::string environmentVariable(const std::string& name);

}  // namespace virela::test
