/*
 * Hashes texts into symbols and keeps the first text seen for each hash, so that a second text
 * with the same hash raises an error instead of passing for the first.
 */
#include "engine/notes/SymbolRegistry.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace virela {
namespace {

Symbol symbolOf(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const unsigned char byte : text) hash = (hash ^ byte) * 0x100000001b3u;
    return Symbol{hash};
}

}  // namespace

SymbolText::SymbolText(std::string_view text) : size_(text.size()) {
    // 63 characters and their terminator still fit inline, 64 do not. Both stores start zeroed, so
    // the copy needs no terminator of its own.
    if (size_ >= inline_.size()) heap_ = std::make_unique<char[]>(size_ + 1);
    std::ranges::copy(text, heap_ ? heap_.get() : inline_.data());
}

SymbolText::SymbolText(SymbolText&& other) noexcept
    : inline_(std::exchange(other.inline_, {})), heap_(std::move(other.heap_)), size_(std::exchange(other.size_, 0)) {}

SymbolRegistry& SymbolRegistry::instance() {
    static SymbolRegistry registry;
    return registry;
}

Symbol SymbolRegistry::intern(std::string_view text) {
    const Symbol symbol = symbolOf(text);
    const std::scoped_lock lock(mutex_);
    // An existing entry stays as it is, so interning a text again just compares it.
    if (texts_.try_emplace(symbol, text).first->second.view() != text)
        throw std::runtime_error("Symbol hash collision detected!");
    return symbol;
}

}  // namespace virela
