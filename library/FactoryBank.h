#pragma once

#include <span>
#include <string>
#include <string_view>

#include "library/FileSafety.h"
#include "resources/Resources.h"

// Writes the bank that the module carries into the library. Factory is the plug-in's folder and is replaced whenever
// the bank changes. User and Tunings are the user's: nothing in them is ever removed or overwritten.
namespace virela {

using FactoryBank = std::span<const resources::FactoryBankEntry>;

// Never throws. Its outcome becomes the status of the whole process.
void seedFactoryBank();
// Empty when the last seeding succeeded.
std::string seedStatus();

ErrorList seedPresetFolders(const std::string& base, FactoryBank bank, std::string_view stamp);

// Sixteen hexadecimal digits that change with every path and byte of the bank.
std::string factoryBankStamp(FactoryBank bank);

}  // namespace virela
