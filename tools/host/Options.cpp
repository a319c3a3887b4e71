/*
 * Turns the command line into Options, and later applies the chosen sound to a plug-in.
 * parseOptions walks the arguments once and passes their texts to small parsers, which throw a
 * readable message at the first mistake. applySound loads the state before the settings, so that a
 * setting overrides what the state held. Parameter keys and value texts are checked only there,
 * since reading a value takes the plug-in itself.
 */
#include "tools/host/Options.h"

#include <filesystem>
#include <stdexcept>

#include "base/NumberText.h"
#include "base/Saturate.h"
#include "base/Split.h"
#include "model/Parameters.h"
#include "platform/Files.h"
#include "tools/hosting/Module.h"

namespace virela::host {
namespace {

constexpr double kMaxSeconds = 86'400.0;
// 16 MiB.
constexpr std::size_t kMaxStateBytes = 16u << 20;

// The parser reports how much it used, and anything left over makes the text invalid. The range
// test is written as a negated "inside", so that NaN, for which each comparison is false, is
// refused too.
double numberIn(std::string_view text, double low, double high) {
    std::size_t used = 0;
    const auto number = parseNumber(text, &used);
    if (!number || used != text.size() || !(*number >= low && *number <= high))
        throw std::runtime_error('"' + std::string(text) + "\" is no number from " + formatGeneral(low, 7) + " to " +
                                 formatGeneral(high, 7) + '.');
    return *number;
}

Note parseNote(std::string_view text) {
    const std::vector<std::string_view> fields = split(text, ',');
    if (fields.size() != 3 && fields.size() != 4) throw std::runtime_error("A note is KEY,START,LENGTH[,VELOCITY].");

    // "60,0.5,1" is key 60 from 0.5 s to 1.5 s, at the default velocity of Note. The least length
    // of 0.001 s keeps the end after the start.
    Note note{saturateRound(numberIn(fields[0], 0, 127)), numberIn(fields[1], 0, kMaxSeconds),
              numberIn(fields[2], 0.001, kMaxSeconds)};
    if (fields.size() == 4) note.velocity = numberIn(fields[3], 0, 1);
    return note;
}

Options::Setting parseSetting(const std::string& text) {
    // Only the first equals sign divides, so a value may contain more of them.
    const std::size_t split = text.find('=');
    if (split == text.npos) throw std::runtime_error("A setting is KEY=VALUE.");
    return {text.substr(0, split), text.substr(split + 1)};
}

}  // namespace

const char* const kUsage = R"(virela-host [options]                 plays live and shows the editor
virela-host render FILE.wav [options] writes a sound file

  --module FILE      the CLAP module (default: virela.clap beside this program)
  --state FILE       a saved plug-in state to start from
  --set KEY=VALUE    a parameter, as typed in a DAW: --set cutoffA=2kHz
  --note KEY,START,LENGTH[,VELOCITY]
                     a note to play in place of the demo phrase (seconds; velocity 0..1)
  --seconds N        how long to play or render
  --rate HZ          the sample rate (default: 48000)
  --midi PORT        live: the MIDI input to play from (default: the first keyboard found)
)";

Options parseOptions(std::span<char* const> arguments) {
    // The other members keep the defaults of the struct.
    Options options{.modulePath = hosting::builtModulePath()};
    // "render" may stand anywhere, not just in front. A repeated --set or --note adds to its list,
    // while for the other options with a value the last one wins. Parsing goes on after --help, so
    // a later mistake still throws.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string name = arguments[i];
        // Steps the loop's own index on to the value, so that the next round starts behind it.
        // Call it once per option: a second call would take the following argument.
        const auto value = [&]() -> std::string {
            if (++i == arguments.size()) throw std::runtime_error(name + " needs a value.");
            return arguments[i];
        };
        if (name == "--help" || name == "-h")
            options.wantsHelp = true;
        else if (name == "render")
            options.renderTo = value();
        else if (name == "--module")
            options.modulePath = std::filesystem::absolute(value());
        else if (name == "--state")
            options.stateFile = value();
        else if (name == "--set")
            options.settings.push_back(parseSetting(value()));
        else if (name == "--note")
            options.notes.push_back(parseNote(value()));
        else if (name == "--seconds")
            options.seconds = numberIn(value(), 0, kMaxSeconds);
        else if (name == "--rate")
            options.sampleRate = saturateRound<unsigned>(numberIn(value(), 8000, 1'536'000));
        else if (name == "--midi")
            options.midiPort = saturateRound<unsigned>(numberIn(value(), 0, 1000));
        else
            throw std::runtime_error("Unknown argument " + name + ". Try --help.");
    }
    return options;
}

// Throws at the first thing it cannot apply; settings before that one have already reached the
// plug-in.
void applySound(const Options& options, hosting::HostedPlugin& plugin) {
    if (!options.stateFile.empty()) {
        const auto state = platform::readRegularFile(options.stateFile, kMaxStateBytes);
        // A file that cannot be read and a state that the plug-in refuses end in the same message.
        if (!state || !plugin.loadState(*state))
            throw std::runtime_error(options.stateFile + " is no state of this plug-in.");
    }
    // One at a time, since the meaning of a text can depend on an earlier setting.
    for (const auto& [key, text] : options.settings) {
        // The index doubles as the CLAP id of the parameter in the calls below.
        const int index = paramIndexByName(key);
        if (index < 0) throw std::runtime_error("There is no parameter " + key + '.');
        double value = 0.0;
        // The plug-in's own conversion reads the text, so units work as they do in a DAW, and the
        // result goes into the event unchanged.
        if (!plugin.params().text_to_value(plugin.get(), static_cast<clap_id>(index), text.c_str(), &value))
            throw std::runtime_error('"' + text + "\" is no value of " + key + '.');
        plugin.input().push(hosting::paramEvent(static_cast<clap_id>(index), value));
        plugin.flush();
    }
    plugin.idle();
}

}  // namespace virela::host
