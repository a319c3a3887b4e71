#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace virela::test {

// One way by which outside data reaches the plug-in.
struct FuzzTarget {
    std::string_view name;
    // Hands the input to a new instance, and plays that if the input was accepted, which is the result. It throws when
    // the instance misbehaves.
    bool (*run)(std::string_view input);
    std::vector<std::string> (*seeds)();
    bool isText;
};

std::span<const FuzzTarget> fuzzTargets();

}  // namespace virela::test
