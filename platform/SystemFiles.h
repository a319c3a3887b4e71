#pragma once

#include <string>
#include <system_error>

// What each system supplies to the file routines that both share.
namespace virela::platform {

std::error_code createFolder(const std::string& path);

// True for the codes that say that a path leads nowhere.
bool isNotFound(std::error_code error);

}  // namespace virela::platform
