#pragma once

#include <string>
#include <system_error>

// What each system supplies to the file routines that both share.
namespace virela::platform {

std::error_code createFolder(const std::string& path);

}  // namespace virela::platform
