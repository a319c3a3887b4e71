#pragma once

// The CLAP headers that Virela uses, and the records that older header sets lack.

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-features.h>

#if __has_include(<clap/factory/plugin-factory.h>)
#include <clap/factory/plugin-factory.h>
#else
#include <clap/plugin-factory.h>
#endif

#include <cstdint>

namespace virela {

inline constexpr clap_version_t kClapVersion{1, 2, 7};

enum class LogSeverity : std::int32_t { Debug, Info, Warning, Error, Fatal, HostMisbehaving, PluginMisbehaving };

struct ClapHostLog {
    static constexpr const char* kId = "clap.log";

    void (*log)(const clap_host_t* host, LogSeverity severity, const char* message);
};

// What a VST3 layer needs to know beyond CLAP's own extensions.
struct ClapPluginAsVst3 {
    static constexpr const char* kId = "clap.plugin-info-as-vst3/0";

    std::uint32_t (*midiChannelCount)(const clap_plugin_t* plugin, std::uint32_t notePort);
    std::uint32_t (*noteExpressionMask)(const clap_plugin_t* plugin);  // bit n is the note expression with id n
};

}  // namespace virela
