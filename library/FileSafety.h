#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/Files.h"

// The routines that every library operation goes through. Windows' rules for names hold on every platform, so that a
// library can be carried between them. Nothing here throws on a failure of the file system.
namespace virela {

// Entries of the form "operation path: message", joined by "; ". Empty when all went well.
using ErrorList = std::string;

void appendErrors(ErrorList& list, const ErrorList& more);
ErrorList fileError(std::string_view operation, std::string_view path, std::error_code error = {});

// Strictly inside, judged by the text alone. A ".." anywhere in the child counts as outside.
bool isInsideFolder(std::string_view child, std::string_view folder);
bool hasReservedDeviceName(std::string_view relativePath);
bool hasExtension(std::string_view path, std::string_view extension);  // without the dot, in any letter case

// The path with each name spelled as the entry that it means on disk, where there is one in another letter case.
std::string withExistingCase(const std::string& path);

// The names without extension of the folder's regular files of one type, in ascending byte order.
std::vector<std::string> listFileStems(const std::string& folder, std::string_view extension);

inline constexpr std::string_view kOutsideUserRefusal = "refused: outside User/";

// Why the target may not be written; empty when it may.
std::string checkSaveTarget(const std::string& target, std::string_view folder, bool newFileOnly);

// Whatever happens, the target is either the old file or the complete new one. Creates the folders above it.
ErrorList writeFileAtomically(const std::string& target, std::string_view content,
                              platform::ReadOnly readOnly = platform::ReadOnly::Respect);

// Whether a file name is one that writing a file of the given name uses for its content before the content takes that
// name, and which a power cut at the wrong moment leaves behind.
bool isTemporaryNameOf(std::string_view name, std::string_view targetName);

// Gives a file whose name differs from the target's only in letter case the target's spelling.
ErrorList fixFileNameCase(const std::string& target);

// Writes atomically over whichever spelling of the name exists, and then fixes that spelling.
ErrorList saveFile(const std::string& target, std::string_view content);

inline constexpr std::string_view kExistsRefusal = "exists";

// Writes a file that must not exist yet: when another has come to that name meanwhile, that one stays as it is and
// the answer is kExistsRefusal.
ErrorList saveNewFile(const std::string& target, std::string_view content);

// A link is removed itself.
ErrorList deleteFileReporting(const std::string& path);

inline constexpr std::size_t kMaxFileBytes = 16u << 20;  // 16 MiB

// Nothing when the file cannot be read to its end or is larger than kMaxFileBytes.
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace virela
