/*
 * Plays a plug-in in real time until a signal, the time limit or the closing of the window. The
 * audio callback gathers MIDI and phrase events and processes a block, while the calling thread
 * serves the window, the plug-in's idle work and its log. The plug-in is activated before the
 * output is made, since blocks can arrive from that moment on.
 */
#include "tools/host/Live.h"

#include <chrono>
#include <csignal>
#include <iostream>

#include "tools/host/AudioOutput.h"
#include "tools/host/MidiInput.h"
#include "tools/hosting/linux/EditorWindow.h"

namespace virela::host {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdlePeriod = 4ms;

// At file scope because a signal handler is a plain function and can capture nothing.
Mark interrupted;

}  // namespace

void playLive(const Options& options, hosting::HostedPlugin& plugin) {
    for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, [](int) { interrupted.raise(); });

    const double rate = options.sampleRate;
    const Phrase phrase(options.notes, rate);
    MidiInput midi(options.midiPort);
    // Notes given on the command line loop even beside a connected keyboard; the demo phrase gives
    // way to one.
    const bool loopsPhrase = midi.portName().empty() || !options.notes.empty();
    plugin.activate(rate, AudioOutput::kMaxFrames);

    // After this line only the callback touches the counter. It is declared before the output, as
    // are phrase and midi, so that all three outlive the callbacks that refer to them.
    std::int64_t frame = 0;
    const AudioOutput output(options.sampleRate, [&](std::span<float> left, std::span<float> right) {
        const auto frames = static_cast<std::uint32_t>(left.size());
        const clap_event_transport_t transport = transportAtFrame(frame, rate);
        midi.addEvents(plugin.input());
        if (loopsPhrase) phrase.addEvents(frame, frames, true, plugin.input());
        plugin.process(left, right, &transport);
        frame += frames;
    });

    // Declared after the output, so the window is destroyed first, while audio still runs.
    std::optional<hosting::EditorWindow> window;
    if (hosting::EditorWindow::hasDisplay()) window.emplace(plugin);

    std::cout << "Playing " << (loopsPhrase ? "a phrase" : "from " + midi.portName())
              << (output.deviceName().empty() ? " silently, for there is no sound card" : " on " + output.deviceName())
              << ". " << (window ? "Close the window" : "Press Ctrl+C") << " to stop." << std::endl;

    const auto start = std::chrono::steady_clock::now();
    const auto isTimeUp = [&] {
        // Without a time limit this stays false; a limit of 0 ends the loop before its first pass.
        return options.seconds && std::chrono::steady_clock::now() - start >= *options.seconds * 1s;
    };
    // The window's events are handled as part of the condition, once per round.
    while (!interrupted.isRaised() && !isTimeUp() && (!window || window->handleEvents())) {
        plugin.idle();
        for (const std::string& line : plugin.services().takeLog()) std::cerr << line << '\n';
        std::this_thread::sleep_for(kIdlePeriod);
    }
}

}  // namespace virela::host
