// The libFuzzer program behind scripts/fuzz. It works in the current folder:
//   virela-fuzz --seeds                        writes each target's seeds to a folder of its name, and lists the names
//   virela-fuzz --target=NAME [libFuzzer's arguments]

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "tests/fuzz/Targets.h"
#include "tests/support/System.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace virela::test {
namespace {

// Set once by chooseTarget before libFuzzer runs the first input. The callbacks below use it
// without a check.
const FuzzTarget* chosen = nullptr;

void writeSeeds() {
    for (const FuzzTarget& target : fuzzTargets()) {
        const std::filesystem::path folder = target.name;
        std::filesystem::create_directories(folder);
        for (int index = 0; const std::string& seed : target.seeds())
            std::ofstream(folder / ("seed-" + std::to_string(index++)), std::ios::binary) << seed;
        std::cout << target.name << '\n';
    }
}

void chooseTarget(std::string_view option) {
    for (const FuzzTarget& target : fuzzTargets())
        if (option == "--target=" + std::string(target.name)) chosen = &target;
    // An option that names no target ends the program here, because the line below and both
    // callbacks need a target.
    if (!chosen) {
        std::cerr << "Begin with --seeds or --target=NAME.\n";
        std::exit(EXIT_FAILURE);
    }
    // Each target gets a folder of its own, such as home-kit, so that targets run side by side do
    // not meet each other's files.
    redirectUserFolders(std::filesystem::absolute("home-" + std::string(chosen->name)));
}

// Changing bytes at random mostly breaks a text's syntax. This keeps it, and tries the limits of the number types.
void replaceNumber(std::string& text, std::minstd_rand& random) {
    static constexpr std::string_view kAwkward[] = {
        "0",           "1",          "-1",     "2",         "3",     "0.5",      "0.999999999", "1.000000001",
        "7",           "16",         "127",    "128",       "65536", "1e9",      "-1e9",        "2147483647",
        "-2147483648", "4294967296", "1.9e19", "3.4028e38", "-1e39", "1e308",    "1e999",       "-1e999",
        "1e-9",        "1e-40",      "5e-324", "null",      "true",  "\"\\\"\"", "[]",          "{}"};
    constexpr std::string_view kNumberCharacters = "0123456789.-";
    // The + 1 keeps the divisor above zero for an empty text. A start at the very end finds
    // nothing, and the text then stays as it is.
    const std::size_t inside = text.find_first_of(kNumberCharacters, random() % (text.size() + 1));
    if (inside == text.npos) return;
    // The hit may lie in the middle of a number, so this walks back to its first character. In
    // "a":0.25 a hit on the 5 leads back to the 0. Where the number begins the text, npos + 1
    // wraps to 0.
    const std::size_t start = text.find_last_not_of(kNumberCharacters, inside) + 1;
    // The e counts only forwards, so a hit on the 1 of 1e9 takes the whole number, while letters
    // before a number, as in note1, stay.
    const std::size_t end = text.find_first_not_of("0123456789.-e", inside);
    text.replace(start, end - start, kAwkward[random() % std::size(kAwkward)]);
}

}  // namespace
}  // namespace virela::test

using namespace virela::test;

#pragma GCC visibility push(default)
extern "C" {

// libFuzzer calls this before any input. The arguments stay as they are, since libFuzzer ignores
// those that begin with two dashes.
int LLVMFuzzerInitialize(int* count, char*** arguments) {
    const std::string_view option = *count > 1 ? (*arguments)[1] : "";
    if (option == "--seeds") {
        writeSeeds();
        std::exit(EXIT_SUCCESS);
    }
    chooseTarget(option);
    return 0;
}

// Whether the input was accepted does not matter here. A finding is a crash or an exception that
// leaves run.
int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    chosen->run({reinterpret_cast<const char*>(data), size});
    return 0;
}

std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed) {
    std::minstd_rand random(seed);
    // Binary targets always get libFuzzer's own mutation, and text targets get it about seven
    // times in eight.
    if (!chosen->isText || random() % 8 != 0) return LLVMFuzzerMutate(data, size, maxSize);
    std::string text(data, data + size);
    for (auto count = 1 + random() % 6; count > 0; --count) replaceNumber(text, random);
    // The replacements may have made the text longer than the buffer, so copy stops at maxSize and
    // returns the length it wrote.
    return text.copy(reinterpret_cast<char*>(data), maxSize);
}
}
#pragma GCC visibility pop
