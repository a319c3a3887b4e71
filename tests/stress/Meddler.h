#pragma once

#include <string>
#include <vector>

#include "tests/stress/Chance.h"
#include "tests/support/SavedData.h"
#include "tests/support/TempFolder.h"
#include "tools/hosting/HostedPlugin.h"
#include "tools/pagehost/HeadlessScreen.h"

namespace virela::test {

// Everything that reaches the plug-in on the main thread: a host that saves and loads and, where there is a screen, a
// user at the editor.
class Meddler {
public:
    Meddler(std::uint32_t seed, hosting::HostedPlugin& plugin, HeadlessScreen* screen);

    // Does what is due in this much time, and sometimes more.
    void meddle(double seconds);

private:
    void actAsHost();
    void actAsUser();
    void openEditor();
    void sendCommand();
    std::string randomState();
    std::string randomSide();
    Values randomValues();

    Chance chance_;
    hosting::HostedPlugin& plugin_;
    HeadlessScreen* screen_;
    TempFolder folder_;
    std::string samplePath_;
    std::vector<std::string> states_;
    std::vector<std::string> commands_;
};

}  // namespace virela::test
