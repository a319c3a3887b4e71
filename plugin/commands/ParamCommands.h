#pragma once

#include <string_view>

#include "dsp/Random.h"
#include "plugin/commands/PagePushes.h"

namespace virela {

// The page's messages that carry one number: parameter edits, the gestures around them, undo, and the commands for
// settings and the line pattern. Main thread, under the state mutex.
class ParamCommands {
public:
    ParamCommands(PluginCore& core, PagePushes& pushes);

    void onParamOrCommand(std::string_view name, double value);
    // A page that is gone cannot end its gesture, and the host's automation would be refused for ever.
    void endAbandonedHold();

private:
    void greetPage();
    void runCommand(std::string_view name, double value);
    void editParam(int index, double normalized);
    void rollLine(bool keepCells);
    void editLineStep(double packedEdit);
    void startLine(double mode);
    void publishLine();

    PluginCore& core_;
    PagePushes& pushes_;
    Pcg32 rng_;
};

}  // namespace virela
