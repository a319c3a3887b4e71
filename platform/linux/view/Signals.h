#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>

namespace virela::platform {

// Owns a text that GLib has allocated.
using GlibText = std::unique_ptr<char, decltype([](char* text) { g_free(text); })>;

template <typename Result, typename... Arguments>
void connectFunction(void* sender, const char* signal, std::function<Result(Arguments...)> handler) {
    using Handler = decltype(handler);
    const auto call = +[](void*, Arguments... arguments, void* data) -> Result {
        return (*static_cast<Handler*>(data))(arguments...);
    };
    const auto release = +[](void* data, GClosure*) { delete static_cast<Handler*>(data); };
    g_signal_connect_data(sender, signal, G_CALLBACK(call), new Handler(std::move(handler)), release, GConnectFlags{});
}

// Connects a lambda that takes the signal's arguments after the sender, and returns what the signal expects.
template <typename Lambda>
void connect(void* sender, const char* signal, Lambda handler) {
    connectFunction(sender, signal, std::function(std::move(handler)));
}

}  // namespace virela::platform
