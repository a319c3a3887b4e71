#pragma once

#include <string>
#include <string_view>
#include <vector>

// Paths are UTF-8 text everywhere and become the system's form only inside platform/. Nothing here touches the disk.
namespace virela::platform {

// The separator that this system writes. Windows also reads a forward slash.
char pathSeparator();
bool isAbsolutePath(std::string_view path);

// An absolute `path` stands for itself.
std::string joinPath(std::string_view folder, std::string_view path);

// Turns both kinds of slash into this system's separator, so that a path from the page means the same everywhere.
std::string withNativeSeparators(std::string_view path);

std::string_view parentPath(std::string_view path);
std::string_view fileName(std::string_view path);
std::string_view fileStem(std::string_view path);       // the file name without its last extension
std::string_view fileExtension(std::string_view path);  // without the dot; a leading dot starts no extension

// The names between the separators, without empty ones and ".".
std::vector<std::string_view> pathComponents(std::string_view path);

// True for the names that Windows takes for devices, such as "nul" and "COM1 .txt".
bool isDeviceName(std::string_view name);

}  // namespace virela::platform
