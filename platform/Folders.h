#pragma once

#include <string>

// The system's known folders, asked for at every call. Empty when the system cannot name one.
namespace virela::platform {

std::string roamingDataFolder();  // follows the user from machine to machine
std::string localDataFolder();
std::string moduleFolder();  // holds the module or program that this code is part of

// Where an MTS-ESP master installs its library.
std::string mtsLibraryPath();

}  // namespace virela::platform
