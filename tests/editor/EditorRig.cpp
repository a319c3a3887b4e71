/*
 * Builds page hooks that turn any call into one line of text, so that a test can compare calls as
 * strings. The write overloads put a space before each value and take lists and records apart.
 */
#include "tests/editor/EditorRig.h"

#include <ranges>
#include <sstream>

namespace virela::test {
namespace {

void write(std::ostream& out, KitFileAction action) { out << (action == KitFileAction::Save ? " save" : " load"); }
void write(std::ostream& out, DegreePick pick) { out << ' ' << pick.degree << '/' << pick.octave; }

template <typename Value>
void write(std::ostream& out, const Value& value) {
    // Must come before the range test: a string is a range too and would otherwise be written
    // letter by letter.
    if constexpr (requires { out << value; }) {
        out << ' ' << value;
    } else if constexpr (std::ranges::range<Value>) {
        for (const auto& item : value) write(out, item);
    } else {
        write(out, value.name);
        write(out, value.period);
        write(out, value.intervals);
        write(out, value.labels);
    }
}

}  // namespace

PageHooks recordingHooks(std::vector<std::string>& calls) {
    // The hooks keep a reference to the list, so it has to outlive them.
    const auto hook = [&calls](const char* name) {
        return [&calls, name](const auto&... arguments) {
            std::ostringstream out;
            out << name;
            (write(out, arguments), ...);
            calls.push_back(out.str());
        };
    };
    // Names meet hooks by position alone, so this order must follow that of PageHooks.
    return {hook("param"),      hook("uiState"), hook("patch"),       hook("steps"),  hook("ties"),     hook("ratios"),
            hook("tuningFile"), hook("sample"),  hook("clearTuning"), hook("groove"), hook("lfoShape"), hook("embed"),
            hook("snapshot"),   hook("clear"),   hook("merge"),       hook("kit"),    hook("lost")};
}

}  // namespace virela::test
