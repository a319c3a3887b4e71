/*
 * Defines the scenes that the bench plays and turns each into a saved state and a stream of
 * events. A scene's settings are written over the state of a new instance. The events follow from
 * the frame number alone, with nothing remembered between calls, so the caller must start at frame
 * 0 and advance by exactly one buffer each time.
 */
#include "tools/bench/Scenes.h"

#include <sndfile.hh>

#include <cmath>

#include "base/Json.h"
#include "dsp/Math.h"
#include "model/Modulation.h"
#include "plugin/state/StateBlob.h"

namespace virela::bench {
namespace {

using namespace hosting;
using Settings = std::vector<Scene::Setting>;

constexpr std::array kChord{48, 52, 55, 59, 62, 65, 69, 72};
constexpr double kVelocity = 0.8;

Settings heavySettings() {
    return {{kParamFold, 6},        {kParamFoldChar, 0.75}, {kParamFeedback, 0.4},
            {kParamFilterSat, 0.6}, {kParamFilterTypeB, 1}, {kParamCutoffB, 3000},
            {kParamDriveB, 0.5},    {kParamLpg, 1},         {kParamSpread, 0.6}};
}

Settings stormSettings() {
    using S = ModSource;
    using T = ModTarget;
    constexpr std::array<std::pair<S, T>, kModSlotCount> kCables{{
        {S::Lfo1, T::CutoffA},
        {S::Lfo2, T::Fold},
        {S::Env2, T::CutoffB},
        {S::Env3, T::Fm},
        {S::Env1, T::FoldBias},
        {S::Velocity, T::Feedback},
        {S::Key, T::CutoffA},
        {S::Random, T::Ratio},
        {S::Lfo1, T::ResonanceA},
        {S::Lfo2, T::ResonanceB},
        {S::Env2, T::FoldCharacter},
        {S::Modulator, T::Fold},
        {S::Lfo1, T::LpgTone},
        {S::Env3, T::DriveB},
        {S::Velocity, T::Env1Decay},
        {S::Lfo2, T::Level},
    }};
    Settings settings = heavySettings();
    // Gives every modulation slot a cable, on top of the heavy settings. The table is sized by the
    // slot count, so a change to that count needs a matching change to the rows.
    for (int slot = 0; slot < kModSlotCount; ++slot) {
        const ModSlotParams params = modSlotParams(slot);
        settings.push_back({params.source, static_cast<double>(indexOf(kCables[slot].first))});
        settings.push_back({params.target, static_cast<double>(indexOf(kCables[slot].second))});
        settings.push_back({params.amount, 0.15});
    }
    return settings;
}

// Every note takes the voice of one that is still held, and the fader sweeps to and fro once a second.
void addStorm(std::int64_t frame, EventList& events) {
    constexpr auto kFramesPerNote = static_cast<std::int64_t>(kSampleRate * 0.01);
    // Keys run from 73 to 84, just above the chord's highest, 72, so the storm never strikes or
    // releases a chord key.
    const auto keyOf = [](std::int64_t note) { return 73 + static_cast<int>(note % 12); };
    const double seconds = static_cast<double>(frame) / kSampleRate;
    // One fader move per buffer, at its start: 0 at the start of a second and 1 half-way through.
    events.push(paramEvent(kParamCrossfader, 0.5 - 0.5 * std::cos(kTwoPi * seconds)));

    // Rounds up to the first note due at or after this frame. With 480 frames per note, frame 256
    // gives note 1 at offset 224, while frame 512 gives note 1 again at offset -32, already
    // played, so that buffer has none. The offset is at most 255, and a buffer never holds two
    // notes.
    const std::int64_t note = (frame + kBufferFrames - 1) / kFramesPerNote;
    if (const std::int64_t offset = note * kFramesPerNote - frame; offset >= 0) {
        events.push(atFrame(static_cast<std::uint32_t>(offset), noteOnEvent(keyOf(note), kVelocity)));
        // The key of the next note was last struck 11 notes ago. Letting it go now leaves 11 storm
        // keys held besides the chord, and frees it in time to be struck again.
        events.push(atFrame(static_cast<std::uint32_t>(offset), noteOffEvent(keyOf(note + 1))));
    }
}

}  // namespace

std::vector<Scene> scenes() {
    using enum Scene::Playing;
    return {
        {"idle", 1'000, Nothing, {}},
        {"default", 6'000, Chord, {}},
        {"release", 6'000, Released, {{kParamRelease, 5}}},
        {"heavy", 15'000, Chord, heavySettings()},
        {"analog", 15'000, Chord, {{kParamOscType, 1}, {kParamFMIndex, 0.2}}},
        {"carrier", 15'000, Chord, {{kParamShapeMode, 2}, {kParamShape, 0.6}}},
        {"scale", 15'000, Chord, {{kParamFoldType, 3}, {kParamFold, 4}}},
        {"granular", 15'000, Chord, {{kParamOscType, 2}}},
        {"storm", 30'000, Storm, stormSettings()},
    };
}

// The settings go into both sides as well, so that the morph runs as it does in the default patch.
std::string Scene::stateFrom(std::string_view defaultState, const std::string& samplePath) const {
    StoredState state = decodePluginState(defaultState).value();
    const JsonPtr json = parseJson(state.stateJson);
    for (const auto& [param, plain] : settings) {
        // The value list takes plain values, whereas the two sides in the JSON take normalised
        // ones under the parameter's key.
        state.values[param] = plain;
        for (const char* key : {"snapshotADsp", "snapshotBDsp"}) {
            cJSON* side = cJSON_GetObjectItem(json.get(), key);
            cJSON_DeleteItemFromObject(side, "__exact");
            setJsonMember(side, paramKeys[param], cJSON_CreateNumber(paramToNormalized(param, plain)));
        }
    }
    // Of the oscillator types, only the highest gets the sample's path.
    if (state.values[kParamOscType] == paramSpecs[kParamOscType].max)
        setJsonMember(json.get(), "samplePath", cJSON_CreateString(samplePath.c_str()));
    // The JSON was edited as a tree, so it has to be printed back into the state before that is
    // saved.
    state.stateJson = printJson(json.get());
    return savePluginState(state);
}

void Scene::addEvents(std::int64_t frame, EventList& events) const {
    // Frame 4096, about 85 ms in. It is compared for equality, so it has to stay a multiple of the
    // buffer size or the keys would never be released.
    constexpr std::int64_t kReleaseFrame = 16 * kBufferFrames;
    for (const int key : kChord) {
        // The storm starts with the chord as well, and holds it throughout.
        if (frame == 0 && playing != Playing::Nothing) events.push(noteOnEvent(key, kVelocity));
        if (frame == kReleaseFrame && playing == Playing::Released) events.push(noteOffEvent(key));
    }
    if (playing == Playing::Storm) addStorm(frame, events);
}

void writeSample(const std::string& path) {
    std::vector<float> sweep(4 * static_cast<std::size_t>(kSampleRate));
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        const double seconds = static_cast<double>(i) / kSampleRate;
        // The phase grows with the square of time, so the pitch rises by 80 Hz a second, not 40:
        // from 220 Hz to 540 Hz over the four seconds.
        sweep[i] = static_cast<float>(0.7 * std::sin(kTwoPi * (220.0 + 40.0 * seconds) * seconds));
    }
    // The temporary handle closes the file at the end of the statement, so the sample is complete
    // when the function returns.
    SndfileHandle(path, SFM_WRITE, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, static_cast<int>(kSampleRate))
        .write(sweep.data(), std::ssize(sweep));
}

}  // namespace virela::bench
