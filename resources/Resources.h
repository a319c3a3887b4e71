#pragma once

#include <span>
#include <string_view>

// The files that are compiled into the modules.
namespace virela::resources {

struct FactoryBankEntry {
    std::string_view relPath;  // below the library's base folder, with forward slashes
    std::string_view data;
};

std::string_view editorPage();    // one HTML document
std::string_view defaultPatch();  // the patch document of a new instance
std::span<const FactoryBankEntry> factoryBank();

}  // namespace virela::resources
