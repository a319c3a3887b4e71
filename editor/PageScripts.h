#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/ScaleRecord.h"
#include "model/UiFeed.h"

// The scripts with which the plug-in tells the page about its state and answers its commands.
namespace virela {

enum class ParamOrigin { Host, Engine };
enum class TuningLabels { Without, With };

// Both are empty for a value that is not finite.
std::string paramScript(int index, double normalized, ParamOrigin origin);
std::string snapshotParamScript(int side, int index, double plain);

// An empty document is sent as null.
std::string uiStateScript(std::string_view json);
std::string snapshotSideScript(int side, std::string_view json);
// Tells the page that a captured side has been read: what it was told of that side before was of the one replaced.
std::string snapshotTakenScript(int side);

std::string snapshotSeqScript(std::uint64_t generationA, std::uint64_t generationB);
std::string undoStateScript(bool canUndo, bool canRedo);
// Tells the page that an Undo or Redo has been dealt with, taken or not: what the plug-in sends next follows the step.
std::string historyStepDoneScript();
std::string mtsStatusScript(bool connected);
std::string tuningScript(const TuningInfo& tuning, TuningLabels labels);
std::string degreesScript(const SelectedRatios& degrees);
std::string sampleStateScript(std::string_view path, std::string_view status);
std::string seedStatusScript(std::string_view errors);

std::string applyPatchDoneScript(std::uint64_t generation, bool ok, std::string_view message);

// An empty reason means success.
std::string tuningLoadResultScript(std::string_view name, std::string_view reason);
std::string libraryResultScript(std::string_view callback, std::string_view name, std::string_view reason);

// A list of texts as an array literal.
std::string scriptList(std::span<const std::string> texts);

}  // namespace virela
