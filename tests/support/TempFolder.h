#pragma once

#include <string>
#include <string_view>

namespace virela::test {

// An empty folder of its own, removed with all in it when the object goes. Its name is deliberately not ASCII.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view relative) const;

    // Creates or replaces a file, with the folders above it, and gives its full path.
    std::string write(std::string_view relative, std::string_view content) const;

    // The file's content, or "<unreadable>".
    std::string read(std::string_view relative) const;

private:
    std::string path_;
};

}  // namespace virela::test
