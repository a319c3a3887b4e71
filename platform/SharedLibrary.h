#pragma once

#include <string>

namespace virela::platform {

// A library loaded at run time, for as long as this object lives.
class SharedLibrary {
public:
    explicit SharedLibrary(const std::string& absolutePath);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool isLoaded() const { return handle_ != nullptr; }

    // An exported function or object; null when it or the library is missing.
    template <typename T>
    T* find(const char* name) const {
        return isLoaded() ? reinterpret_cast<T*>(address(name)) : nullptr;
    }

private:
    void* address(const char* name) const;

    void* handle_ = nullptr;
};

}  // namespace virela::platform
