#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Json.h"
#include "plugin/state/ExtraState.h"
#include "plugin/state/StateBlob.h"

namespace virela {

class MidiLearn;
class SynthEngine;

enum class LoadOrigin { Host, History };

// Everything that a host's project keeps of an instance: it saves and restores the engine, and owns the little that
// the engine does not. Main thread.
class ProjectState {
public:
    ProjectState(SynthEngine& engine, MidiLearn& midiLearn) : engine_(engine), midiLearn_(midiLearn) {}

    StateBlob captureStateBlob();

    // A blob that is refused changes nothing.
    bool loadPluginState(std::string_view blob, LoadOrigin origin);

    // The UI state with the plug-in's own settings merged into it, as it is saved and as the page receives it.
    std::string buildStateJson();

    const std::string& uiState() const { return extra_.uiState; }
    void replaceUiState(std::string text) { extra_.uiState = std::move(text); }
    // Keeps a document from the page, with the members of the stored one that the page does not know.
    void storeUiState(JsonPtr document);
    // The same for the document of a patch, whose generation becomes the load generation.
    void storePatchUiState(std::string_view text, std::uint64_t generation);

    // The generation of the last patch. What the page says about an older one is out of date.
    std::uint64_t loadGeneration() const { return loadGeneration_; }
    void resetLoadGeneration() { loadGeneration_ = 0; }

    EditorSize& editorSize() { return extra_.editorSize; }
    void setTuningOrigin(TuningOrigin origin) { extra_.tuning = std::move(origin); }

    // The last load had the retired envelope model, so sides that the page sends back may have it too.
    bool legacyEnvelope() const { return legacyEnvelope_; }

private:
    SynthEngine& engine_;
    MidiLearn& midiLearn_;
    PluginExtraState extra_;
    std::uint64_t loadGeneration_ = 0;
    bool legacyEnvelope_ = false;
};

}  // namespace virela
