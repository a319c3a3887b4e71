#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace virela {

// Stands for a short text, so that two names compare as two integers: the text's FNV-1a hash.
enum class Symbol : std::uint64_t {};

// A NUL-terminated copy of a text, which needs the heap only when it is long.
class SymbolText {
public:
    explicit SymbolText(std::string_view text);
    SymbolText(SymbolText&& other) noexcept;

    std::size_t size() const { return size_; }
    std::string_view view() const { return {heap_ ? heap_.get() : inline_.data(), size_}; }

private:
    std::array<char, 64> inline_{};
    std::unique_ptr<char[]> heap_;
    std::size_t size_;
};

// Remembers the text of every symbol in the process. It locks and allocates, so the audio thread keeps away from it.
class SymbolRegistry {
public:
    static SymbolRegistry& instance();

    // Throws std::runtime_error when another text already has the same symbol.
    Symbol intern(std::string_view text);

private:
    std::mutex mutex_;
    std::unordered_map<Symbol, SymbolText> texts_;
};

}  // namespace virela
