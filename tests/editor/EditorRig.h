#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/WebViewHost.h"
#include "tests/support/PageTalk.h"
#include "tools/pagehost/HeadlessScreen.h"

namespace virela::test {

// Hooks that write down each call as its name followed by its arguments.
PageHooks recordingHooks(std::vector<std::string>& calls);

// An open editor without a plug-in behind it.
struct EditorRig {
    EditorRig() { host->attach(1); }

    template <typename Value>
    void post(std::string_view name, const Value& value) {
        screen.post(pageMessage(name, value));
    }

    // Everything that the next tick runs, as one text.
    std::string tick() {
        screen.advance(0.033001);
        return joined(screen.takeScripts());
    }

    HeadlessScreen screen;
    std::unique_ptr<platform::Desktop> desktop = screen.createDesktop();
    UiFeed feed;
    std::vector<std::string> hookCalls;
    std::unique_ptr<WebViewHost> host = std::make_unique<WebViewHost>(*desktop, feed, recordingHooks(hookCalls));
};

}  // namespace virela::test
