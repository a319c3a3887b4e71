/*
 * Turns the latest feed frame into script text for the page, leaving out display calls whose
 * values look the same as when last sent. `collect` checks the generation numbers for tuning and
 * degrees, then joins the display calls and the pending parameter changes into one main script.
 * The display calls share a record of sent values, kept by callback name, except the modulation
 * feed, which compares its finished text. Checking for a change also records it as sent, so text
 * must go out once its check has passed.
 */
#include "editor/FeedWriter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Saturate.h"
#include "editor/PageScripts.h"
#include "editor/ScriptText.h"

namespace virela {
namespace {

constexpr int kDecimals = 4;
constexpr int kWhole = 0;
// One unit in the fourth decimal, the last place that `kDecimals` asks for. The two should change
// together.
constexpr double kVisibleChange = 1e-4;

std::string call(std::string_view callback, const std::string& arguments) {
    // The leading space keeps calls apart when their texts are joined.
    return ' ' + callScript(callback, arguments);
}

std::string list(std::initializer_list<double> values, int decimals) { return scriptNumbers(values, decimals, ","); }

// Goes through the parameters in index order, so each gives at most one call per origin.
std::string drain(PerParam<MarkedValue<double>>& changes, ParamOrigin origin) {
    std::string calls;
    for (int index = 0; index < kParamCount; ++index)
        if (const auto value = changes[index].take()) calls += paramScript(index, *value, origin);
    return calls;
}

}  // namespace

FeedScripts FeedWriter::collect(UiFeed& feed) {
    const FeedFrame& frame = feed.frames.latest();
    FeedScripts scripts;
    // `exchange` stores the new generation and hands back the old one, so one expression both
    // detects the change and marks it as handled.
    if (std::exchange(sentTuningGeneration_, frame.tuningGeneration) != frame.tuningGeneration)
        scripts.tuning = tuningScript(frame.tuning, TuningLabels::With);
    if (std::exchange(sentDegreeGeneration_, frame.selectedRatiosGeneration) != frame.selectedRatiosGeneration)
        scripts.degrees = degreesScript(frame.selectedRatios);

    scripts.main = displayCalls(frame);
    // Engine changes come before host changes, so where a parameter has both, the host's call
    // stands later in the script.
    scripts.main += drain(feed.engineChanges, ParamOrigin::Engine);
    scripts.main += drain(feed.hostChanges, ParamOrigin::Host);
    return scripts;
}

std::string FeedWriter::displayCalls(const FeedFrame& frame) {
    const OutputMeters& output = frame.output;
    const KnobPositions& knob = frame.knobPositions;
    const auto step = [&](int lane) { return static_cast<double>(frame.lanePosition[lane]); };

    std::string calls = voiceActivityCall(frame);
    calls += flagCall("virelaSetMTSStatus", frame.mtsConnected);
    calls += flagCall("virelaSetLimiterState", output.hot);
    calls += numbersCall("virelaSetLFOOutput",
                         {frame.lfoValue[0], frame.lfoValue[1], frame.lfoPhase[0], frame.lfoPhase[1]}, kDecimals);
    calls += numbersCall("virelaSetLfoLinkPos", {frame.lfoLinkPosition}, kDecimals);
    calls += numbersCall("virelaSetSeqStep", {step(0), step(1), step(2)}, kWhole);
    calls += numbersCall("virelaSetLineStep", {static_cast<double>(frame.lineStep)}, kWhole);
    calls += laneStateCall(frame);
    calls +=
        numbersCall("virelaSetPeakLevels", {output.peak[0], output.peak[1], output.rms[0], output.rms[1]}, kDecimals);
    calls += numbersCall("virelaSetKeyTrackOffset", {frame.keyTrackOffset[0], frame.keyTrackOffset[1]}, kDecimals);
    calls += numbersCall("virelaSetModPositions", {knob.cutoffA, knob.cutoffB}, kDecimals);
    calls += numbersCall(
        "virelaSetOscModPositions",
        {knob.ratio, knob.fold, knob.fm, knob.foldBias, knob.feedback, knob.shape, knob.foldCharacter, knob.noiseMix},
        kDecimals);
    calls += modFeedCall(frame.modDisplay);
    calls += playheadCall(frame.displayVoice);
    return calls;
}

std::string FeedWriter::numbersCall(std::string_view callback, std::initializer_list<double> values, int decimals) {
    // The check comes first, so an unchanged set of numbers is never formatted.
    return takeChange(callback, values) ? call(callback, scriptNumbers(values, decimals, ", ")) : "";
}

std::string FeedWriter::flagCall(std::string_view callback, bool flag) {
    // Stored as 1 or 0 so that flags share the record of the numbers. The first call goes out even
    // for false, since the record is still empty and differs in length.
    return takeChange(callback, std::array{flag ? 1.0 : 0.0}) ? call(callback, scriptBool(flag)) : "";
}

std::string FeedWriter::voiceActivityCall(const FeedFrame& frame) {
    constexpr std::string_view kCallback = "virelaSetVoiceActivity";
    const std::vector<double> levels(frame.voiceLevels.begin(), frame.voiceLevels.end());
    if (!takeChange(kCallback, levels)) return {};
    // Uses `callScript` without the leading space, because this call opens the display script.
    return callScript(kCallback, '[' + scriptNumbers(levels, kDecimals, ",") + ']');
}

std::string FeedWriter::laneStateCall(const FeedFrame& frame) {
    constexpr std::string_view kCallback = "virelaSetSeqState";
    // One flat list for all lanes: shown, count, then the steps. The counts tell apart layouts of
    // equal length, such as lanes of 3 and 1 steps against 2 and 2.
    std::vector<double> watched;
    std::string lanes;
    for (int lane = 0; lane < kMorphLaneCount; ++lane) {
        // The clamp bounds the copy below, and a negative count becomes an empty lane.
        const int count = std::clamp(frame.laneStepCount[lane], 0, kMaxLaneSteps);
        watched.push_back(frame.laneShown[lane]);
        watched.push_back(count);
        watched.insert(watched.end(), frame.laneSteps[lane].begin(), frame.laneSteps[lane].begin() + count);

        if (lane > 0) lanes += ',';
        lanes += "{active:" + scriptBool(frame.laneShown[lane]);
        // This lane's steps were appended just now, so they are the last `count` entries.
        lanes += ",vals:[" + scriptNumbers(std::span(watched).last(count), kDecimals, ",") + "]}";
    }
    return takeChange(kCallback, watched) ? call(kCallback, '[' + lanes + ']') : "";
}

std::string FeedWriter::modFeedCall(const ModDisplayFeed& display) {
    std::string object = "{s:[" + std::to_string(display.lane1Step) + ',' + std::to_string(display.lane2Step);
    object += "],b:[" + list({display.lfo1, display.lfo2, display.motion1, display.motion2}, kDecimals) + "],c:[";
    for (const ModDisplayFeed::Slot& slot : display.slots) {
        if (&slot != display.slots.data()) object += ',';
        object += slot.active ? "[1," : "[0,";
        object += list({slot.value, slot.holdLow, slot.holdHigh, slot.rangeLow, slot.rangeHigh}, kDecimals) + ']';
    }
    object += "]}";
    // The record here is the text itself, so a call goes out whenever a written digit changes,
    // with no tolerance beyond the rounding to four decimals.
    return std::exchange(sentModFeed_, object) != object ? call("virelaSetModFeed", object) : "";
}

std::string FeedWriter::playheadCall(const VoiceDisplay& voice) {
    constexpr std::string_view kCallback = "virelaSetEnvPlayhead";
    // Needs a name for each envelope: a larger `kEnvelopeCount` would leave null pointers here,
    // from which no string may be built.
    constexpr std::array<const char*, kEnvelopeCount> kNames{"env", "env2", "env3"};
    std::vector<double> watched{voice.note, voice.velocity};
    std::string object = "{";
    for (int i = 0; i < kEnvelopeCount; ++i) {
        const EnvelopeDisplay& envelope = voice.envelopes[i];
        const auto stage = static_cast<double>(envelope.stage);
        // Whatever the object shows must also enter `watched`, or a change in it alone would not
        // be sent.
        watched.insert(watched.end(), {envelope.level, stage, envelope.progress});

        // The names prefix the keys, which gives envValue, envStage and envPos, then env2Value and
        // so on.
        const std::string name = kNames[i];
        object += name + "Value:" + scriptNumber(envelope.level, kDecimals) + ',';
        object += name + "Stage:" + scriptNumber(stage, kWhole) + ',';
        object += name + "Pos:" + scriptNumber(envelope.progress, kDecimals) + ',';
    }
    object += "note:" + scriptNumber(voice.note, kDecimals) + ",vel:" + scriptNumber(voice.velocity, kDecimals) + '}';
    return takeChange(kCallback, watched) ? call(kCallback, object) : "";
}

bool FeedWriter::takeChange(std::string_view callback, std::span<const double> values) {
    const auto looksSame = [](double a, double b) {
        return std::abs(finiteOr(a, 0.0) - finiteOr(b, 0.0)) <= kVisibleChange;
    };
    // A new name gets an empty record. Each callback name must belong to one kind of call, since
    // two would overwrite each other's values here.
    std::vector<double>& sent = sentValues_[callback];
    // Compares with what was last sent and not with the last frame, so slow drift adds up until it
    // shows. After 0.5 was sent, 0.50006 is held back, and 0.50012 goes out and becomes the new
    // reference. Lists of different lengths never count as equal.
    if (std::ranges::equal(values, sent, looksSame)) return false;
    sent.assign(values.begin(), values.end());
    return true;
}

}  // namespace virela
