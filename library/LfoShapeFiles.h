#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/LfoShape.h"

// The user's drawn LFO shapes: one file each, named after the shape. An empty folder path means that there is no
// library. Each operation gives the word for why it refused, or nothing; a refusal changes no file.
namespace virela {

std::vector<std::string> listLfoShapes(const std::string& folder);

std::string saveLfoShape(const std::string& folder, std::string_view name, LfoShape shape, bool overwrite);
// A loaded shape always plays, and bears the name of its file.
std::string loadLfoShape(const std::string& folder, std::string_view name, LfoShape& shape);
std::string renameLfoShape(const std::string& folder, std::string_view from, std::string_view to);
std::string deleteLfoShape(const std::string& folder, std::string_view name);

}  // namespace virela
