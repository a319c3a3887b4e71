/*
 * Hosts the linked-in plug-in on a single thread, where audio, idle work and the editor's screen
 * take turns. `render` works in blocks, and after each one it gathers the parameter events, runs
 * the idle work and moves the screen's clock on by the block's length. `post` and `send` act
 * between blocks and end in `settle`, which leaves that clock alone.
 */
#include "tools/pagehost/HeadlessInstance.h"

#include <algorithm>
#include <array>

#include "plugin/Factory.h"

namespace virela {
namespace {

constexpr std::uint32_t kBufferFrames = 512;
// No window stands behind this number, and the headless desktop ignores the window that it is
// passed.
constexpr platform::NativeWindow kImaginaryWindow = 1;

}  // namespace

// `entry_` is declared before `plugin_`, so this runs before the plug-in is created, and `deinit`
// after it is destroyed.
HeadlessInstance::EntryHeld::EntryHeld() { kPluginEntry.init(""); }

HeadlessInstance::EntryHeld::~EntryHeld() { kPluginEntry.deinit(); }

HeadlessInstance::HeadlessInstance(double sampleRate) : sampleRate_(sampleRate), plugin_(kPluginEntry) {
    plugin_.activate(sampleRate_, kBufferFrames);
    openEditor();
}

void HeadlessInstance::openEditor() {
    plugin_.destroyEditor();
    // The claim is used up by the next desktop that is created, so it is renewed for each editor.
    screen_.takeNextEditor();
    plugin_.createEditor();
    plugin_.showEditor(kImaginaryWindow);
}

void HeadlessInstance::post(std::string_view json) {
    screen_.post(json);
    settle();
}

void HeadlessInstance::send(const hosting::Event& event) {
    plugin_.input().push(event);
    // Raised on the plug-in's behalf, so that `settle` delivers the event without waiting for a
    // block.
    plugin_.services().flushWanted.raise();
    settle();
}

void HeadlessInstance::setTransport(double beats, double tempo, bool playing) {
    beats_ = beats;
    tempo_ = tempo;
    playing_ = playing;
}

std::vector<float> HeadlessInstance::render(std::uint32_t frames) {
    std::vector<float> samples;
    samples.reserve(2 * std::size_t{frames});
    std::array<float, kBufferFrames> left;
    std::array<float, kBufferFrames> right;
    while (frames > 0) {
        // 1200 frames run as blocks of 512, 512 and 176.
        const std::uint32_t count = std::min(frames, kBufferFrames);
        const clap_event_transport_t transport = hosting::transportAt(beats_, tempo_, playing_);
        plugin_.process(std::span(left).first(count), std::span(right).first(count), &transport);
        collectEvents();
        for (std::uint32_t i = 0; i < count; ++i) samples.insert(samples.end(), {left[i], right[i]});

        const double seconds = count / sampleRate_;
        // At 48000 Hz and a tempo of 120, 480 frames last 0.01 seconds and add 0.02 beats. A
        // stopped transport stays put while the screen's time still passes.
        if (playing_) beats_ += seconds * tempo_ / 60.0;
        plugin_.idle();
        screen_.advance(seconds);
        frames -= count;
    }
    return samples;
}

void HeadlessInstance::settle() {
    if (plugin_.services().flushWanted.isRaised()) {
        plugin_.flush();
        collectEvents();
    }
    plugin_.idle();
}

// Has to follow each `process` or `flush` directly, because the next one empties the output list.
// Events of other types are passed over.
void HeadlessInstance::collectEvents() {
    using Type = ParamEvent::Type;
    for (const hosting::Event& event : plugin_.output().events()) {
        if (event.header.type == CLAP_EVENT_PARAM_VALUE)
            events_.push_back({Type::Value, static_cast<int>(event.value.param_id), event.value.value});
        else if (event.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
            events_.push_back({Type::Begin, static_cast<int>(event.gesture.param_id)});
        else if (event.header.type == CLAP_EVENT_PARAM_GESTURE_END)
            events_.push_back({Type::End, static_cast<int>(event.gesture.param_id)});
    }
}

}  // namespace virela
