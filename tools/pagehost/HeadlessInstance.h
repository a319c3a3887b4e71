#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/hosting/HostedPlugin.h"
#include "tools/pagehost/HeadlessScreen.h"

namespace virela {

// The real plug-in, active in a host, with its editor open on a headless screen. One thread plays every role, and time
// passes only as audio is rendered.
class HeadlessInstance {
public:
    struct ParamEvent {
        enum class Type { Begin, Value, End };

        Type type;
        int index;
        double value = 0.0;

        bool operator==(const ParamEvent&) const = default;
    };

    explicit HeadlessInstance(double sampleRate = 48000.0);

    HeadlessScreen& screen() { return screen_; }
    hosting::HostedPlugin& plugin() { return plugin_; }

    void openEditor();
    // A message from the page.
    void post(std::string_view json);
    // An event from the host. It is delivered at once, and heard from the next block on.
    void send(const hosting::Event& event);
    void setTransport(double beats, double tempo, bool playing);
    // Left and right samples in turn.
    std::vector<float> render(std::uint32_t frames);
    // Does what the plug-in has asked of the host: a parameter flush and a main-thread callback.
    void settle();

    // What the plug-in has told the host about its parameters since the last call.
    std::vector<ParamEvent> takeEvents() { return std::exchange(events_, {}); }

private:
    // The entry's init and deinit around the instance, as a host calls them.
    struct EntryHeld {
        EntryHeld();
        ~EntryHeld();
        EntryHeld(const EntryHeld&) = delete;
        EntryHeld& operator=(const EntryHeld&) = delete;
    };

    void collectEvents();

    double sampleRate_;
    HeadlessScreen screen_;
    EntryHeld entry_;
    hosting::HostedPlugin plugin_;
    double beats_ = 0.0;
    double tempo_ = 120.0;
    bool playing_ = false;
    std::vector<ParamEvent> events_;
};

}  // namespace virela
