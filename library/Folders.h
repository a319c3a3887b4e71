#pragma once

#include <string>

// Where the user's files live. Each is asked of the system anew, and is empty when the system cannot name the roaming
// application-data folder. Nothing is created here.
namespace virela {

std::string presetBaseFolder();
std::string tuningsFolderPath();
std::string groovesFolder();
std::string lfoShapesFolder();

}  // namespace virela
