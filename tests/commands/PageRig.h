#pragma once

#include <string>
#include <string_view>

#include "model/Parameters.h"
#include "tests/support/PageTalk.h"
#include "tools/pagehost/HeadlessInstance.h"

namespace virela::test {

// The whole plug-in with a test in the place of its page, which has just said that it is ready.
class PageRig : public HeadlessInstance {
public:
    PageRig();
    ~PageRig();

    // Gives the scripts that the message caused.
    template <typename Value>
    std::string say(std::string_view name, const Value& value) {
        screen().takeScripts();
        post(pageMessage(name, value));
        return joined(screen().takeScripts());
    }

    // The message inside a pointer gesture, which makes it an undo step of its own.
    template <typename Value>
    std::string click(std::string_view name, const Value& value) {
        say("__hold", 1);
        const std::string scripts = say(name, value);
        say("__hold", 0);
        return scripts;
    }

    double value(ParamId id) { return plugin().paramValue(id); }
    // Everything that the page is sent during a tenth of a second of sound.
    std::string play();

    // As a freshly loaded page would be told.
    JsonPtr stateDocument();
    bool canUndo();
    bool canRedo();

    // Whether the host was told of a change since the last call. The host then saves, as a user would.
    bool takeDirty();
};

// The first document that the scripts carry, decoded.
std::string firstDocument(std::string_view scripts);

double numberAt(const JsonPtr& document, std::initializer_list<const char*> path);
std::string textAt(const JsonPtr& document, const char* key);

}  // namespace virela::test
