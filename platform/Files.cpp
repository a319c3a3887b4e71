/*
 * Creates and removes whole folder trees by recursion. Single steps go to createFolder, listFolder
 * and removeEntry, which the system supplies.
 */
#include "platform/Files.h"

#include "platform/Paths.h"
#include "platform/SystemFiles.h"

namespace virela::platform {

std::error_code createFolders(const std::string& path) {
    if (fileKind(path) == FileKind::Folder) return {};
    const std::string parent(parentPath(path));
    // Only a parent that is surely missing is created; the root is its own parent, which ends the
    // recursion.
    if (!parent.empty() && parent != path && fileKind(parent) == FileKind::NotFound)
        if (const std::error_code error = createFolders(parent)) return error;

    const std::error_code error = createFolder(path);
    // For "a/b/" the parent step already makes "a/b", so createFolder fails here and the folder
    // still counts.
    return fileKind(path) == FileKind::Folder ? std::error_code{} : error;  // another process may have been quicker
}

std::error_code removeTree(const std::string& path, ReadOnly readOnly) {
    // Another process may be removing the same tree, and what it removed first is no failure.
    const auto unlessGone = [](std::error_code error) { return isNotFound(error) ? std::error_code{} : error; };
    const FileKind kind = fileKindUnfollowed(path);
    if (kind == FileKind::NotFound) return {};
    std::error_code firstError;
    if (kind == FileKind::Folder) {
        const FolderListing listing = listFolder(path);
        firstError = unlessGone(listing.error);
        for (const std::string& name : listing.names) {
            const std::error_code error = removeTree(joinPath(path, name), readOnly);
            // Siblings are still removed after a failure, but the first error is returned and the
            // folder itself stays.
            if (!firstError) firstError = error;
        }
    }
    return firstError ? firstError : unlessGone(removeEntry(path, readOnly));
}

}  // namespace virela::platform
