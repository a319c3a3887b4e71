#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tools/hosting/Events.h"
#include "tools/hosting/HostServices.h"

namespace virela::hosting {

// One instance of a module's first plug-in, driven through the CLAP interface alone, as a DAW drives it.
// `process` may run on a thread of its own; all else belongs to the thread that made the object. What the plug-in
// refuses is thrown as std::runtime_error.
class HostedPlugin {
public:
    explicit HostedPlugin(const clap_plugin_entry_t& entry, bool hostOffersTimers = true);
    ~HostedPlugin();

    const clap_plugin_t* get() const { return plugin_; }
    HostServices& services() { return services_; }
    // Destroys the plug-in ahead of the host, so that a test can see what it left behind. Nothing else may follow.
    void destroy();

    template <typename Extension>
    const Extension& extension(const char* id) const {
        return *static_cast<const Extension*>(findExtension(id));
    }
    const clap_plugin_params_t& params() const { return extension<clap_plugin_params_t>(CLAP_EXT_PARAMS); }
    const clap_plugin_gui_t& gui() const { return extension<clap_plugin_gui_t>(CLAP_EXT_GUI); }

    // Each also starts or stops processing, so no audio thread may be running meanwhile.
    void activate(double sampleRate, std::uint32_t maxFrames);
    void deactivate();

    // Both use up `input()`, and leave the plug-in's own events in `output()` until the next call.
    void process(std::span<float> left, std::span<float> right, const clap_event_transport_t* transport = nullptr);
    void flush();
    EventList& input() { return input_; }
    const EventList& output() const { return output_; }

    // Runs the main-thread callback, if the plug-in has asked for it, and the timers that are due.
    void idle();

    double paramValue(clap_id id) const;
    std::string saveState() const;
    bool loadState(std::string_view state) const;

    // Creates the editor and gives its size, so that a window can be made for `showEditor`.
    platform::PixelSize createEditor();
    void showEditor(platform::NativeWindow parent);
    // Gives the nearest size that the editor can take.
    platform::PixelSize resizeEditor(platform::PixelSize size);
    void destroyEditor();

private:
    const void* findExtension(const char* id) const;

    HostServices services_;
    const clap_plugin_t* plugin_ = nullptr;
    bool active_ = false;
    bool hasEditor_ = false;
    std::int64_t framesProcessed_ = 0;
    EventList input_;
    EventList output_;
};

}  // namespace virela::hosting
