#pragma once

#include <array>
#include <cstddef>

namespace virela {

// One element for each choice of an enumeration whose last enumerator is `Count`.
template <typename Enum, typename T>
struct EnumArray {
    static constexpr std::size_t kSize = static_cast<std::size_t>(Enum::Count);

    std::array<T, kSize> elements{};

    constexpr T& operator[](Enum key) { return elements[static_cast<std::size_t>(key)]; }
    constexpr const T& operator[](Enum key) const { return elements[static_cast<std::size_t>(key)]; }
    constexpr auto begin() { return elements.begin(); }
    constexpr auto begin() const { return elements.begin(); }
    constexpr auto end() { return elements.end(); }
    constexpr auto end() const { return elements.end(); }
};

// Every choice in order, for a range-for.
template <typename Enum>
inline constexpr auto kAll = [] {
    std::array<Enum, static_cast<std::size_t>(Enum::Count)> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<Enum>(i);
    return keys;
}();

}  // namespace virela
