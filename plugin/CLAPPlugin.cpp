#include "plugin/CLAPPlugin.h"

#include <span>
#include <thread>
#include <utility>

#include "base/Utf8.h"
#include "dsp/AudioFloatControl.h"
#include "library/FactoryBank.h"
#include "plugin/commands/GuiExtension.h"
#include "plugin/host/ParamInfo.h"
#include "plugin/host/ParamTexts.h"
#include "plugin/host/Streams.h"
#include "plugin/host/TypedValue.h"

namespace virela {
namespace {

constexpr ClapPluginAsVst3 kPluginInfoAsVst3{
    [](const clap_plugin_t*, uint32_t) -> uint32_t { return kMidiChannelCount; },
    [](const clap_plugin_t*) -> uint32_t {
        return 1u << CLAP_NOTE_EXPRESSION_TUNING | 1u << CLAP_NOTE_EXPRESSION_BRIGHTNESS |
               1u << CLAP_NOTE_EXPRESSION_PRESSURE;
    }};

// A host without timers gets the seeding's tries of another process's lock in callbacks, each after this pause, and
// no more of them in a row than this: the main thread is kept a short while at most, and the rest of the wait is left
// to the callbacks that come for other reasons and to the editor's ticks.
constexpr auto kSeedFallbackPause = std::chrono::milliseconds(5);
constexpr int kSeedFallbackCallbacks = 40;

const clap_host_timer_support_t* hostTimers(const HostProxy& host) {
    const auto* timers = host.extension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    return timers && timers->register_timer && timers->unregister_timer ? timers : nullptr;
}

// Cuts the text at a character, and always terminates it.
void copyText(std::string_view text, std::span<char> field) {
    if (!field.empty()) field[copyValidUtf8(text, field.first(field.size() - 1))] = '\0';
}

PerParam<double> normalizedValues(const SynthEngine& engine) {
    PerParam<double> values{};
    for (int index = 0; index < kParamCount; ++index) values[index] = paramToNormalized(index, engine.getParam(index));
    return values;
}

}  // namespace

CLAPPlugin::CLAPPlugin(const clap_plugin_descriptor_t& descriptor, const clap_host_t* clapHost)
    : PluginBase(descriptor, clapHost), core_(host()), normalizedDefaults_(normalizedValues(core_.engine)) {}

CLAPPlugin::~CLAPPlugin() { stopSeedTimer(); }

bool CLAPPlugin::init() {
    seedFactoryBank();
    continueSeeding();
    return true;
}

// What of seeding waits for the disk goes on in main-thread callbacks, a step in each. While another process holds the
// bank's lock, a step only tries it, so the tries go on a timer of their own and the host's main thread is free in
// between.
void CLAPPlugin::continueSeeding() {
    if (!seedingUnderWay()) return stopSeedTimer();
    if (!seedingWaitsForAnotherProcess()) {
        stopSeedTimer();
        seedFallbackCallbacks_ = 0;
        return host().requestCallback();
    }
    if (seedTimer_) return;
    clap_id timer = CLAP_INVALID_ID;
    if (const auto* timers = hostTimers(host());
        timers && timers->register_timer(host().host(), static_cast<std::uint32_t>(kSeedLockPoll.count()), &timer) &&
        timer != CLAP_INVALID_ID) {
        seedTimer_ = timer;
        return;
    }
    if (seedFallbackCallbacks_ >= kSeedFallbackCallbacks) return;
    ++seedFallbackCallbacks_;
    std::this_thread::sleep_for(kSeedFallbackPause);
    host().requestCallback();
}

void CLAPPlugin::stopSeedTimer() {
    if (const auto timer = std::exchange(seedTimer_, {})) hostTimers(host())->unregister_timer(host().host(), *timer);
}

void CLAPPlugin::onTimer(clap_id timer) {
    if (timer != seedTimer_) return editorSession_.onTimer(timer);
    stepSeeding();
    continueSeeding();
}

// The engine renders in blocks of its own, so the host's buffer sizes do not matter.
bool CLAPPlugin::activate(double sampleRate, uint32_t /*minFrames*/, uint32_t /*maxFrames*/) {
    const std::lock_guard lock(core_.stateMutex);
    core_.engine.prepare(sampleRate);
    return true;
}

bool CLAPPlugin::startProcessing() {
    audio_.setProcessing(true);
    return true;
}

void CLAPPlugin::stopProcessing() { audio_.setProcessing(false); }

void CLAPPlugin::reset() { core_.engine.reset(); }

// The events and the feed are worked out with the same rounding as the sound; the host gets its own back.
clap_process_status CLAPPlugin::process(const clap_process_t& process) {
    const AudioFloatControl floats;
    audio_.process(process);
    return CLAP_PROCESS_CONTINUE;
}

void CLAPPlugin::onMainThread() {
    if (seedingUnderWay()) {
        stepSeeding();
        continueSeeding();
    }
    const std::lock_guard lock(core_.stateMutex);
    if (audio_.takeSnapshotSyncWanted()) core_.engine.snapshots().applyPendingParams();
    core_.pushSnapshotParams();
    if (fullStatePushWanted_.take() && core_.page) {
        core_.page->pushFullState();
        core_.undo.pushUndoState();
    }
    core_.undo.onMainThread();
}

const void* CLAPPlugin::extension(std::string_view id) {
    return id == ClapPluginAsVst3::kId ? &kPluginInfoAsVst3 : editorExtension(id);
}

void CLAPPlugin::closeEditor() { editorSession_.guiDestroy(); }

uint32_t CLAPPlugin::latencyGet() const { return SynthEngine::kLatencyFrames; }

bool CLAPPlugin::stateSave(const clap_ostream_t& stream) {
    const std::lock_guard lock(core_.stateMutex);
    core_.undo.hostSaved();
    return writeWholeStream(stream, core_.state.captureStateBlob());
}

bool CLAPPlugin::stateLoad(const clap_istream_t& stream) {
    const std::optional<std::string> blob = readWholeStream(stream, kMaxStateBlobBytes);
    {
        const std::lock_guard lock(core_.stateMutex);
        if (!blob || !core_.state.loadPluginState(*blob, LoadOrigin::Host)) return false;
        core_.undo.hostLoaded();
    }
    // The editor may only be spoken to on the main thread, which this need not be.
    fullStatePushWanted_.raise();
    rescanAfterLoad();
    host().requestCallback();
    return true;
}

// A host that applies its own values once the load has returned must not be told of changes before that, or it takes
// the project for modified. So the rescan waits for the main-thread callback.
void CLAPPlugin::rescanAfterLoad() {
    if (paramsRescanWanted_.exchange(true)) return;
    runOnMainThread([this] {
        paramsRescanWanted_.store(false);
        if (!isBeingDestroyed()) host().rescanParamValues();
    });
}

uint32_t CLAPPlugin::audioPortsCount(bool isInput) const { return isInput ? 0 : 1; }

bool CLAPPlugin::audioPortsInfo(uint32_t index, bool isInput, clap_audio_port_info_t& info) const {
    if (index >= audioPortsCount(isInput)) return false;
    info.id = 0;
    copyText("Audio Output", info.name);
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = 2;
    info.port_type = CLAP_PORT_STEREO;
    info.in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t CLAPPlugin::notePortsCount(bool isInput) const { return isInput ? 1 : 0; }

bool CLAPPlugin::notePortsInfo(uint32_t index, bool isInput, clap_note_port_info_t& info) const {
    if (index >= notePortsCount(isInput)) return false;
    info.id = 0;
    info.supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info.preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
    copyText("Note Input", info.name);
    return true;
}

uint32_t CLAPPlugin::paramsCount() const { return kParamCount; }

bool CLAPPlugin::paramsInfo(uint32_t index, clap_param_info_t& info) const {
    if (!isParamIndex(index)) return false;
    const ParamSpec& spec = paramSpecs[index];
    info.id = index;
    info.flags = paramFlags(spec.id);
    info.cookie = nullptr;
    copyText(spec.displayName, info.name);
    copyText(paramModule(spec.id), info.module);
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = normalizedDefaults_[index];
    return true;
}

bool CLAPPlugin::paramsValue(clap_id id, double& value) const {
    if (!isParamIndex(id)) return false;
    const auto index = static_cast<int>(id);
    value = paramToNormalized(index, core_.engine.getParam(index));
    return true;
}

bool CLAPPlugin::paramsValueToText(clap_id id, double value, char* out, uint32_t capacity) const {
    if (!isParamIndex(id)) return false;
    copyText(paramValueText(static_cast<int>(id), value, liveValues(core_.engine)), {out, capacity});
    return true;
}

bool CLAPPlugin::paramsTextToValue(clap_id id, const char* text, double& value) const {
    if (!isParamIndex(id)) return false;
    const std::optional<double> found = paramValueFromText(static_cast<int>(id), text, liveValues(core_.engine));
    if (found) value = *found;
    return found.has_value();
}

void CLAPPlugin::paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out) {
    audio_.paramsFlush(in, out);
}

}  // namespace virela
