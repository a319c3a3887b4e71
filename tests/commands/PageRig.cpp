/*
 * Wraps a plug-in instance for tests: sends messages, renders audio, and turns the scripts told to
 * the page back into values. State, Undo and Redo are all read from the answer to __ready, so
 * asking for them sends a message too.
 */
#include "tests/commands/PageRig.h"

#include <cmath>

namespace virela::test {

PageRig::PageRig() {
    render(512);
    say("__ready", 0);
    takeEvents();
}

// A test that leaves a line in the host's log fails here, at its very end.
PageRig::~PageRig() { EXPECT_EQ(plugin().services().takeLog(), std::vector<std::string>{}); }

std::string PageRig::play() {
    // Drops scripts from before, so only those of this rendering are returned.
    screen().takeScripts();
    render(4800);
    return joined(screen().takeScripts());
}

JsonPtr PageRig::stateDocument() { return parseJson(firstDocument(say("__ready", 0))); }

bool PageRig::canUndo() { return contains(say("__ready", 0), "virelaSetUndoState(true,"); }

bool PageRig::canRedo() {
    const std::string told = say("__ready", 0);
    return contains(told, "virelaSetUndoState(true,true)") || contains(told, "virelaSetUndoState(false,true)");
}

bool PageRig::takeDirty() {
    settle();
    const bool dirty = plugin().services().dirtyMarks.exchange(0) > 0;
    plugin().saveState();
    return dirty;
}

std::string firstDocument(std::string_view scripts) {
    constexpr std::string_view kStart = "u=decodeURIComponent('";
    const std::size_t start = scripts.find(kStart);
    std::string text;
    // Stops at the first bare quote, so a quote within the document must come as %27. An é, sent
    // as %C3%A9, gives two bytes. Without a start the loop never runs and the text is empty.
    for (std::size_t i = start + kStart.size(); start != scripts.npos && scripts[i] != '\''; ++i) {
        if (scripts[i] != '%') {
            text += scripts[i];
            continue;
        }
        text += static_cast<char>(std::stoi(std::string(scripts.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return text;
}

double numberAt(const JsonPtr& document, std::initializer_list<const char*> path) {
    const cJSON* node = document.get();
    for (const char* key : path) node = jsonMember(node, key);
    return cJSON_IsBool(node) ? cJSON_IsTrue(node) : jsonNumber(node).value_or(NAN);
}

std::string textAt(const JsonPtr& document, const char* key) {
    return std::string(jsonString(jsonMember(document.get(), key)).value_or(""));
}

}  // namespace virela::test
