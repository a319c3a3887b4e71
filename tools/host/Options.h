#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/host/Phrase.h"
#include "tools/hosting/HostedPlugin.h"

namespace virela::host {

struct Options {
    struct Setting {
        std::string key;
        std::string text;
    };

    bool wantsHelp = false;
    std::optional<std::string> renderTo;
    std::string modulePath;
    std::string stateFile;
    std::vector<Setting> settings;
    std::vector<Note> notes;
    std::optional<double> seconds;
    unsigned sampleRate = 48000;
    std::optional<unsigned> midiPort;
};

extern const char* const kUsage;

// Throws what is wrong with the arguments.
Options parseOptions(std::span<char* const> arguments);

// Loads the state file, and then sets the parameters. The plug-in must be inactive.
void applySound(const Options& options, hosting::HostedPlugin& plugin);

}  // namespace virela::host
