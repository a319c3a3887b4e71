#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kit/Kit.h"
#include "model/GrooveData.h"
#include "model/LinePattern.h"
#include "plugin/state/BlobVersions.h"
#include "plugin/state/Bytes.h"

// The binary sections of the state blob, and the kit file. Readers give nothing for a section that they refuse.
namespace virela {

struct StoredKit {
    bool afxMode = false;
    int baseKey = kDefaultKitBaseKey;
    std::vector<KitPad> pads;  // from pad 0; those beyond the end are empty
};

StoredKit captureKit(const Kit& kit);
void installKit(Kit& kit, const StoredKit& stored);

// The record has no filter locks, lane timing or generation.
void writeSnapshotRecord(ByteWriter& out, const PatchSlot& slot);
std::optional<PatchSlot> readSnapshotRecord(ByteReader& in, std::uint32_t blobVersion);

// A section that breaks off among its pads gives those before the break.
void writeKitSection(ByteWriter& out, const StoredKit& kit);
std::optional<StoredKit> readKitSection(ByteReader& in, std::uint32_t blobVersion);

void writeLineSection(ByteWriter& out, const LinePattern& line);
std::optional<LinePattern> readLineSection(ByteReader& in);

void writeGrooveSection(ByteWriter& out, const GrooveData& groove);
std::optional<GrooveData> readGrooveSection(ByteReader& in);

// The bytes of a kit file: "VKIT", a version and a kit section. A file of another magic or version changes nothing;
// any other empties the kit first, so a kit section that is refused leaves it cleared. True when the section was read.
std::string writeKitFile(const Kit& kit);
bool loadKitFile(Kit& kit, std::string_view bytes);

}  // namespace virela
