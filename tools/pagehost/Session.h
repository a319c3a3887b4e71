/*
 * Declares a line-driven host around one headless instance. `handleLine` takes requests as text,
 * `perform` works from an operation name and cJSON objects for the request and its answer, and
 * output goes to a single stream.
 */
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/Json.h"
#include "tools/pagehost/HeadlessInstance.h"

namespace virela::pagehost {

// Carries out the requests that README.md describes, and writes their lines.
class Session {
public:
    explicit Session(std::ostream& out);

    void handleLine(std::string_view line);

private:
    void perform(std::string_view operation, const cJSON* request, cJSON* answer);
    void postMessage(const cJSON* request);
    void sendMidi(const cJSON* request);
    void render(const cJSON* request, cJSON* answer);
    void reportParams(cJSON* answer);
    void reportEvents(cJSON* answer);

    std::optional<std::string> answerDialog(const platform::FileDialog& dialog);
    void writeScreenRecord();
    void write(const JsonPtr& object);

    // Held by reference, so the stream must outlive the session.
    std::ostream& out_;
    HeadlessInstance instance_;
    std::optional<std::string> nextDialogAnswer_;
};

}  // namespace virela::pagehost
