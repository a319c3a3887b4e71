#pragma once

#include <string>

namespace virela {

struct EditorSize {
    int width = 840;  // pixels
    int height = 480;
    bool chosen = false;  // by the user, rather than by the size policy
};

// Where the loaded tuning came from.
struct TuningOrigin {
    std::string tuningFile;    // its name in the Tunings folder, without the extension
    std::string tuningSource;  // "file", "embed", or empty for no tuning

    static TuningOrigin fromFile(std::string name) { return {std::move(name), "file"}; }
    static TuningOrigin embedded() { return {"", "embed"}; }
};

// What the state JSON carries beside the engine's own settings.
struct PluginExtraState {
    std::string uiState;  // the JSON document that the page keeps about itself
    TuningOrigin tuning;
    EditorSize editorSize;
};

}  // namespace virela
