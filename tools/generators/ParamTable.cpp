// Writes the parameter table as the JSON file that the editor page is built with.

#include <fstream>
#include <iostream>
#include <utility>

#include "base/NumberText.h"
#include "model/Parameters.h"

namespace virela {
namespace {

// The macro keeps the first column of each row as text and drops the rest. writeRow looks names up
// by spec.id, so the ids must follow the order of the rows.
constexpr PerParam<const char*> kEnumerators{
#define PARAM(enumerator, ...) #enumerator,
#include "model/ParameterRows.inc"
#undef PARAM
};

// Writes one parameter as a JSON object, leaving separators to the caller. Key and name go out
// unescaped, so they must hold no quote or backslash.
void writeRow(std::ostream& out, const ParamSpec& spec) {
    out << R"({"id":)" << spec.id << R"(,"key":")" << spec.key << R"(","name":")" << spec.displayName
        << R"(","enumerator":")" << kEnumerators[spec.id] << R"(","min":)" << formatExact(spec.min) << R"(,"max":)"
        << formatExact(spec.max) << R"(,"default":)" << formatExact(spec.defaultValue);
    // The table marks the exceptions for automation and morphing, so these two are negated: a
    // parameter without kNoAuto comes out as "automatable":true.
    const std::pair<const char*, bool> traits[] = {
        {"hidden", spec.has(trait::kHidden)},       {"stepped", spec.has(trait::kStepped)},
        {"threeWay", spec.has(trait::kThreeWay)},   {"automatable", !spec.has(trait::kNoAuto)},
        {"morphed", !spec.has(trait::kNoMorph)},    {"discrete", spec.has(trait::kDiscrete)},
        {"geometric", spec.has(trait::kGeometric)}, {"legacy", spec.has(trait::kLegacy)},
        {"pinned", isPinnedParam(spec.id)},         {"legacySource", spec.has(trait::kLegacySource)},
    };
    for (const auto& [name, value] : traits) out << ",\"" << name << "\":" << std::boolalpha << value;
    out << '}';
}

void writeTable(std::ostream& out) {
    // The first exchange yields the opening of the list and each later one the comma, so rows a
    // and b give the opening, a, comma, b. The opening goes out with the first entry, so a list
    // needs at least one.
    const char* separator = "{\"params\":[\n";
    for (const ParamSpec& spec : paramSpecs) {
        out << std::exchange(separator, ",\n");
        writeRow(out, spec);
    }
    separator = "\n],\"aliases\":{";
    // The first kParamCount names are skipped, and what follows them is written as aliases.
    for (const ParamName& alias : paramNameTable().subspan(kParamCount))
        out << std::exchange(separator, ",") << '"' << alias.key << "\":" << alias.index;
    // The page's compiler takes the type of a parameter key from the member names of this object.
    separator = "},\"ids\":{";
    for (const ParamSpec& spec : paramSpecs)
        out << std::exchange(separator, ",") << '"' << spec.key << "\":" << spec.id;
    out << "}}\n";
}

}  // namespace
}  // namespace virela

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: virela-param-table OUTPUT.json\n";
        return 2;
    }
    std::ofstream out(argv[1]);
    virela::writeTable(out);
    // A failed open or write leaves the stream in a failed state, so this one check after the
    // flush covers them all.
    return out.flush() ? 0 : 1;
}
