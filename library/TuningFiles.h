#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Scala files in the Tunings folder. Main thread.
namespace virela {

// Their names without the extension, in ascending byte order.
std::vector<std::string> listTunings();

struct TuningFile {
    std::string name;   // without the extension
    std::string bytes;  // empty when the file is missing, unreadable or too large
};

// The name may carry the extension. Nothing for an empty name, or for one that leads out of the folder.
std::optional<TuningFile> readTuningFile(std::string_view name);

}  // namespace virela
