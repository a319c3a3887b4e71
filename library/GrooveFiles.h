#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "library/GrooveMidi.h"

// The user's grooves: MIDI files in one folder, each named after its groove. An empty folder path means that there is
// no library.
namespace virela {

// Up to 12 capitals, digits and single spaces, without a MIDI file's ending. Never empty.
std::string sanitizeGrooveName(std::string_view text);

std::vector<std::string> listGrooves(const std::string& folder);

// The name must be in its sanitised form.
GrooveResult readGroove(const std::string& folder, std::string_view name);

// Stores the file as it was sent, under a sanitised name, if it holds a groove.
GrooveResult importGroove(const std::string& folder, std::string_view name, std::string_view base64);

}  // namespace virela
