/*
 * Serves a line-based JSON protocol: each request names an `op`, `perform` carries it out on the
 * instance, and the plug-in is settled before the answer goes out. What the screen has recorded is
 * written ahead of the answer, so a client that waits for the answer already has the events and
 * scripts that the request caused. A failed operation is answered with `ok` false and the error's
 * text, and the session goes on. A file dialog is different: it is announced in the middle of a
 * request and takes the path that an earlier `dialog` request left.
 */
#include "tools/pagehost/Session.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "base/Base64.h"
#include "base/Saturate.h"
#include "model/Parameters.h"
#include "resources/Resources.h"

namespace virela::pagehost {
namespace {

// How far one `tick` moves the screen's clock, with no audio rendered.
constexpr double kFeedTickSeconds = 0.034;

template <typename T>
T required(const std::optional<T>& value, const char* key) {
    if (!value) throw std::runtime_error(std::string("\"") + key + "\" is missing or of the wrong type");
    return *value;
}

double number(const cJSON* request, const char* key) { return required(jsonNumber(jsonMember(request, key)), key); }

// A value that is not a number counts as missing here and gives the fallback, where `number` would
// throw.
double numberOr(const cJSON* request, const char* key, double fallback) {
    return jsonNumber(jsonMember(request, key)).value_or(fallback);
}

std::optional<std::string> optionalText(const cJSON* request, const char* key) {
    const auto value = jsonString(jsonMember(request, key));
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::string text(const cJSON* request, const char* key) { return required(optionalText(request, key), key); }

clap_id paramId(const cJSON* request) {
    const std::string key = text(request, "key");
    const int index = paramIndexByName(key);
    // Tested before the cast, which would turn a negative index into a huge id.
    if (index < 0) throw std::runtime_error("there is no parameter " + key);
    return static_cast<clap_id>(index);
}

JsonPtr objectOfTexts(std::initializer_list<std::pair<const char*, std::string>> members) {
    JsonPtr object(cJSON_CreateObject());
    // cJSON copies each text, so the strings in the list need not outlive the call.
    for (const auto& [key, value] : members) cJSON_AddStringToObject(object.get(), key, value.c_str());
    return object;
}

}  // namespace

Session::Session(std::ostream& out) : out_(out) {
    instance_.screen().surroundings.answerDialog = [this](const auto& dialog) { return answerDialog(dialog); };
}

void Session::handleLine(std::string_view line) {
    const JsonPtr request = parseJson(line);
    const JsonPtr answer(cJSON_CreateObject());
    // The client's own id goes back with the answer, so that the two can be matched. It is
    // duplicated because the request's tree keeps the original.
    cJSON_AddItemToObject(answer.get(), "id", cJSON_Duplicate(jsonMember(request.get(), "id"), true));
    try {
        perform(text(request.get(), "op"), request.get(), answer.get());
        // Inside the `try`, so an error raised while settling also fails the request. `ok` is
        // added only after everything has worked.
        instance_.settle();
        cJSON_AddTrueToObject(answer.get(), "ok");
    } catch (const std::exception& error) {
        // Members that `perform` added before it failed stay in the answer: a render that cannot
        // write its file still reports its peak.
        cJSON_AddFalseToObject(answer.get(), "ok");
        cJSON_AddStringToObject(answer.get(), "error", error.what());
    }
    writeScreenRecord();
    write(answer);
    // The client waits for this line before it goes on, and the writes themselves do not flush.
    out_.flush();
}

void Session::perform(std::string_view operation, const cJSON* request, cJSON* answer) {
    hosting::HostedPlugin& plugin = instance_.plugin();
    // Read only where an operation calls for it, because "key" is a number for notes but a name
    // for `param`, and a missing one throws.
    const auto key = [&] { return saturateCast<int>(number(request, "key")); };
    const auto channel = [&] { return saturateCast<int>(numberOr(request, "channel", 0)); };

    if (operation == "message") return postMessage(request);
    if (operation == "open") return instance_.openEditor();
    if (operation == "close") return plugin.destroyEditor();
    if (operation == "render") return render(request, answer);
    if (operation == "tick") return instance_.screen().advance(kFeedTickSeconds);
    if (operation == "param") return instance_.send(hosting::paramEvent(paramId(request), number(request, "value")));
    if (operation == "params") return reportParams(answer);
    if (operation == "noteOn")
        return instance_.send(hosting::noteOnEvent(key(), numberOr(request, "velocity", 0.8), channel()));
    if (operation == "noteOff") return instance_.send(hosting::noteOffEvent(key(), channel()));
    if (operation == "midi") return sendMidi(request);
    if (operation == "events") return reportEvents(answer);

    if (operation == "transport") {
        instance_.setTransport(numberOr(request, "beats", 0), numberOr(request, "tempo", 120),
                               jsonBool(jsonMember(request, "playing")).value_or(false));
    } else if (operation == "saveState") {
        // The state is raw bytes, which a JSON string cannot carry as they are.
        cJSON_AddStringToObject(answer, "state", base64Encode(plugin.saveState()).c_str());
    } else if (operation == "loadState") {
        if (!plugin.loadState(required(base64Decode(text(request, "state")), "state")))
            throw std::runtime_error("the state was refused");
    } else if (operation == "dialog") {
        // Kept until a dialog opens. A request without a path leaves nothing, which the dialog
        // takes as a cancel.
        nextDialogAnswer_ = optionalText(request, "path");
    } else if (operation == "page") {
        cJSON_AddStringToObject(answer, "html", std::string(resources::editorPage()).c_str());
    } else {
        throw std::runtime_error("there is no operation " + std::string(operation));
    }
}

void Session::postMessage(const cJSON* request) {
    // A request with a name and a value is itself a message of the page's form.
    instance_.post(jsonMember(request, "name") ? printJson(request) : text(request, "text"));
}

void Session::sendMidi(const cJSON* request) {
    std::vector<std::uint8_t> bytes;
    for (const cJSON* item : JsonItems(jsonMember(request, "bytes")))
        bytes.push_back(saturateCast<std::uint8_t>(required(jsonNumber(item), "bytes")));
    // More than three bytes cannot fit a short MIDI event, so they go as system exclusive data.
    if (bytes.size() > 3) return instance_.send(hosting::sysexEvent(bytes));
    // Shorter messages are filled up with zeros: two bytes 192 and 5 are sent as 192, 5, 0.
    bytes.resize(3);
    instance_.send(hosting::midiEvent({bytes[0], bytes[1], bytes[2]}));
}

void Session::render(const cJSON* request, cJSON* answer) {
    const std::vector<float> samples = instance_.render(saturateCast<std::uint32_t>(number(request, "frames")));
    double peak = 0.0;
    double energy = 0.0;
    // Both channels are measured together. The samples 0.5, -0.5, 0 and 0 have a peak of 0.5 and
    // an energy of 0.5, so the rms is the root of 0.5 / 4, about 0.354.
    for (const double sample : samples) {
        peak = std::max(peak, std::abs(sample));
        energy += sample * sample;
    }
    cJSON_AddNumberToObject(answer, "peak", peak);
    cJSON_AddNumberToObject(answer, "rms",
                            samples.empty() ? 0.0 : std::sqrt(energy / static_cast<double>(samples.size())));

    if (const auto path = optionalText(request, "file")) {
        // Opened for appending, so several renders to one path build up a single stream of raw
        // floats, left and right in turn.
        std::ofstream file(*path, std::ios::binary | std::ios::app);
        file.write(reinterpret_cast<const char*>(samples.data()), std::ssize(std::as_bytes(std::span(samples))));
        // The stream buffers what it is given, so a failed write may show only at the flush.
        if (!file.flush()) throw std::runtime_error("cannot write " + *path);
    }
}

void Session::reportParams(cJSON* answer) {
    // Both objects belong to `answer` from here on, and the pointers serve only to fill them.
    cJSON* values = cJSON_AddObjectToObject(answer, "values");
    cJSON* plain = cJSON_AddObjectToObject(answer, "plain");
    for (const ParamSpec& spec : paramSpecs) {
        const double value = instance_.plugin().paramValue(spec.id);
        cJSON_AddNumberToObject(values, spec.key, value);
        // The same value twice: as the plug-in gives it in `values`, and converted by
        // `paramToPlain` here.
        cJSON_AddNumberToObject(plain, spec.key, paramToPlain(spec.id, value));
    }
}

void Session::reportEvents(cJSON* answer) {
    using Type = HeadlessInstance::ParamEvent::Type;
    cJSON* events = cJSON_AddArrayToObject(answer, "events");
    // Taking the events empties the list, so each is reported once.
    for (const auto& [type, index, value] : instance_.takeEvents()) {
        const char* name = type == Type::Begin ? "begin" : type == Type::End ? "end" : "value";
        // Parameter ids double as indices into `paramKeys`, the reverse of the lookup in
        // `paramId`.
        JsonPtr event = objectOfTexts({{"type", name}, {"key", paramKeys[index]}});
        if (type == Type::Value) cJSON_AddNumberToObject(event.get(), "value", value);
        // The array becomes the owner, so the pointer has to let go or the event would be freed
        // twice.
        cJSON_AddItemToArray(events, event.release());
    }
    hosting::HostServices& host = instance_.plugin().services();
    // Reads and resets in one atomic step, so a mark set at the same moment is counted now or next
    // time, but not lost.
    cJSON_AddNumberToObject(answer, "dirty", host.dirtyMarks.exchange(0));
    cJSON* log = cJSON_AddArrayToObject(answer, "log");
    for (const std::string& line : host.takeLog()) cJSON_AddItemToArray(log, cJSON_CreateString(line.c_str()));
}

std::optional<std::string> Session::answerDialog(const platform::FileDialog& dialog) {
    // Written at once, and so ahead of the answer to the request that opened the dialog.
    write(objectOfTexts({{"event", "dialog"},
                         {"mode", dialog.mode == platform::FileDialog::Mode::Save ? "save" : "open"},
                         {"extension", dialog.extension},
                         {"name", dialog.proposedName}}));
    // An answer serves one dialog. The next is cancelled unless another `dialog` request comes
    // first.
    return std::exchange(nextDialogAnswer_, {});
}

void Session::writeScreenRecord() {
    // The whole record starts afresh, counts and notice included, so each request reports only
    // what is new.
    const HeadlessScreen::Record record = std::exchange(instance_.screen().record, {});
    // The kinds are written one after another, so the order of the lines follows time only within
    // a kind.
    for (const std::string& uri : record.navigations) write(objectOfTexts({{"event", "navigate"}, {"uri", uri}}));
    for (const std::string& path : record.openedFolders)
        write(objectOfTexts({{"event", "openFolder"}, {"path", path}}));
    for (const auto& [key, down] : record.hostKeys) {
        const JsonPtr event = objectOfTexts({{"event", "hostKey"}});
        cJSON_AddNumberToObject(event.get(), "key", key);
        cJSON_AddBoolToObject(event.get(), "down", down);
        write(event);
    }
    // Scripts carry no "event" member, which is how a client tells them from the lines above.
    for (const std::string& script : record.scripts) write(objectOfTexts({{"script", script}}));
}

void Session::write(const JsonPtr& object) { out_ << printJson(object.get()) << '\n'; }

}  // namespace virela::pagehost
