/*
 * Writes and reads the kit, line and groove sections of the binary state, and the kit file, which
 * puts a magic and a version before a kit section. The fields carry no tags, so a reader has to
 * take them in exactly the order and width in which its writer puts them. Writers use the newest
 * layout only; readers of kit data get a `blobVersion` that tells which fields are there. A live
 * `Kit` is copied to and from a `StoredKit`, so the section code never touches it.
 */
#include "plugin/state/BinarySections.h"

#include <algorithm>

#include "plugin/state/Migrations.h"

namespace virela {
namespace {

constexpr std::uint32_t kMaxStoredPads = 1024;
// Includes the closing zero, so 15 characters is the longest name that can be read back.
constexpr std::size_t kGrooveNameBytes = 16;

constexpr std::string_view kKitMagic = "VKIT";
constexpr std::uint32_t kKitFileVersion = 3;
// Indexed by file version minus one: file version 1 holds blob version 5, and 3 holds 7. Raising
// `kKitFileVersion` needs a new entry here, as a missing one would silently be zero.
constexpr std::array<std::uint32_t, kKitFileVersion> kKitFileBlobVersions{5, 6, 7};

void writeLane(ByteWriter& out, const PatchLane& lane) {
    out.write(lane.steps);
    for (const bool tie : lane.ties) out.writeFlag(tie);
    out.write<std::int32_t>(lane.stepCount);
    out.writeFlag(lane.present);
    out.writeFlag(lane.absDegrees);
}

PatchLane readLane(ByteReader& in, std::uint32_t blobVersion) {
    PatchLane lane;
    lane.steps = in.read<decltype(lane.steps)>();
    for (bool& tie : lane.ties) tie = in.readFlag();
    // A damaged count is pulled into range, so that code looping over the steps stays inside the
    // lane.
    lane.stepCount = std::clamp(in.read<std::int32_t>(), 0, kMaxLaneSteps);
    lane.present = in.readFlag();
    // Older blobs lack this byte. Reading it regardless would shift every field after it.
    if (blobVersion >= kBlobVersionAbsDegrees) lane.absDegrees = in.readFlag();
    return lane;
}

// Nothing when the bytes run out.
std::optional<KitPad> readPad(ByteReader& in, std::uint32_t blobVersion) {
    KitPad pad;
    if (in.readFlag()) {
        pad.rootKey = in.read<std::int16_t>();
        // A record that cannot be read becomes an empty slot here; the `in.ok()` below then
        // rejects the pad.
        pad.slot = readSnapshotRecord(in, blobVersion).value_or(PatchSlot{});
        if (blobVersion >= kBlobVersionPadMix) {
            pad.level = in.read<float>();
            pad.pan = in.read<float>();
        }
    }
    return in.ok() ? std::optional(pad) : std::nullopt;
}

bool isValidLine(const LinePattern& line) {
    if (line.rollDensity < 1 || line.rollDensity > LinePattern::kDensities) return false;
    if (std::ranges::any_of(line.root, [](std::uint8_t root) { return root > 1; })) return false;
    for (const auto& row : line.cells)
        for (int step = 0; step < LinePattern::kSteps; ++step)
            if (!LinePattern::isValidCell(row[step], step)) return false;
    return true;
}

}  // namespace

StoredKit captureKit(const Kit& kit) {
    StoredKit stored{kit.afxMode(), kit.kitBaseKey(), {}};
    stored.pads.reserve(kKitPadCount);
    // All pads are stored, empty ones too, because the place in the vector is the pad number.
    for (int pad = 0; pad < kKitPadCount; ++pad) stored.pads.push_back(*kit.getKitPad(pad));
    return stored;
}

void installKit(Kit& kit, const StoredKit& stored) {
    kit.setKitBaseKey(stored.baseKey);
    for (int index = 0; index < kKitPadCount; ++index) {
        // Pads that the stored kit lacks or holds without a valid slot are cleared, so nothing of
        // the previous kit remains.
        if (index < std::ssize(stored.pads) && stored.pads[index].slot.valid) {
            const KitPad& pad = stored.pads[index];
            kit.loadKitPadFull(index, pad.slot, pad.rootKey, pad.level, pad.pan);
        } else {
            kit.clearKitPad(index);
        }
    }
    kit.setAfxMode(stored.afxMode);
}

void writeSnapshotRecord(ByteWriter& out, const PatchSlot& slot) {
    // Stored so that a reader with a different number of parameters can still find the end of the
    // record.
    out.write<std::uint32_t>(kParamCount);
    out.write(slot.value);
    for (const bool present : slot.present) out.writeFlag(present);
    out.writeFlag(slot.valid);
    for (const PatchLane& lane : slot.lanes) writeLane(out, lane);
    out.write(static_cast<std::int32_t>(slot.lane1Target));
}

std::optional<PatchSlot> readSnapshotRecord(ByteReader& in, std::uint32_t blobVersion) {
    PatchSlot slot;
    const auto count = in.read<std::uint32_t>();
    // Both blocks are cut out by the stored count, so the lanes after them line up even when it
    // differs from `kParamCount`: a count of 3 takes 24 bytes of values and 3 flags. Surplus
    // entries are skipped. The 64-bit product matters where `size_t` has 32 bits, as 536870912 * 8
    // would wrap to 0.
    ByteReader values(in.take(std::uint64_t{count} * sizeof(double)));
    ByteReader presentFlags(in.take(count));
    for (int index = 0; index < kParamCount; ++index) {
        slot.value[index] = values.read<double>();
        slot.present[index] = presentFlags.readFlag();
    }
    slot.valid = in.readFlag();
    for (PatchLane& lane : slot.lanes) lane = readLane(in, blobVersion);
    // Clamped before the cast, so the result is one of the `kLaneTargetCount` targets.
    slot.lane1Target = static_cast<LaneTarget>(std::clamp(in.read<std::int32_t>(), 0, kLaneTargetCount - 1));
    if (!in.ok()) return std::nullopt;

    shareFilterSaturation(slot);
    // Gets the count from the record, not `kParamCount`, because the decision concerns the layout
    // that was stored.
    if (hasLegacyEnvelope(blobVersion, count)) applyLegacyEnvelopeFix(slot);
    return slot;
}

void writeKitSection(ByteWriter& out, const StoredKit& kit) {
    out.writeFlag(kit.afxMode);
    out.write<std::int32_t>(kit.baseKey);
    out.write(static_cast<std::uint32_t>(kit.pads.size()));
    for (const KitPad& pad : kit.pads) {
        out.writeFlag(pad.slot.valid);
        // An empty pad is a single flag byte; its root key, level and pan are not kept. `readPad`
        // relies on this.
        if (!pad.slot.valid) continue;
        out.write(static_cast<std::int16_t>(pad.rootKey));
        writeSnapshotRecord(out, pad.slot);
        out.write(pad.level);
        out.write(pad.pan);
    }
}

std::optional<StoredKit> readKitSection(ByteReader& in, std::uint32_t blobVersion) {
    StoredKit kit;
    kit.afxMode = in.readFlag();
    kit.baseKey = in.read<std::int32_t>();
    const auto padCount = in.read<std::uint32_t>();
    if (!in.ok() || padCount > kMaxStoredPads) return std::nullopt;

    for (std::uint32_t index = 0; index < padCount; ++index) {
        const std::optional<KitPad> pad = readPad(in, blobVersion);
        // Pads read before the bytes ran out are kept. The kit is then just shorter, and
        // `installKit` clears the rest.
        if (!pad) break;
        // Pads beyond the kit are dropped but still read, which leaves the reader at the end of
        // the section.
        if (index < kKitPadCount) kit.pads.push_back(*pad);
    }
    return kit;
}

void writeLineSection(ByteWriter& out, const LinePattern& line) {
    out.writeFlag(line.exists());
    if (!line.exists()) return;
    out.write(line.pitch);
    out.write(line.root);
    out.write(line.cells);
    out.write(line.rootPick);
    out.write(line.rollDensity);
    out.write(line.seed);
}

std::optional<LinePattern> readLineSection(ByteReader& in) {
    // Zero marks an absent line. Any other byte but 1 gives nothing as well, so the caller sees no
    // difference between absence and damage.
    if (in.read<std::uint8_t>() != 1) return std::nullopt;
    LinePattern line;
    line.pitch = in.read<decltype(line.pitch)>();
    line.root = in.read<decltype(line.root)>();
    line.cells = in.read<decltype(line.cells)>();
    line.rootPick = in.read<std::uint8_t>();
    line.rollDensity = in.read<std::uint8_t>();
    line.seed = in.read<std::uint32_t>();
    return in.ok() && isValidLine(line) ? std::optional(line) : std::nullopt;
}

void writeGrooveSection(ByteWriter& out, const GrooveData& groove) {
    out.writeFlag(groove.noteCount > 0);
    if (groove.noteCount == 0) return;
    out.write(static_cast<std::uint16_t>(groove.noteCount));
    out.write(groove.lengthBeats);
    // Zero-filled first, so the bytes behind a short name are zeros. The name must fit the array,
    // as the copy has no bound of its own.
    std::array<char, kGrooveNameBytes> name{};
    std::ranges::copy(groove.name.view(), name.begin());
    out.write(name);
    for (int note = 0; note < groove.noteCount; ++note) {
        out.write(groove.noteStart[note]);
        out.write(groove.noteLength[note]);
        out.write(groove.noteVelocity[note]);
    }
}

std::optional<GrooveData> readGrooveSection(ByteReader& in) {
    if (in.read<std::uint8_t>() != 1) return std::nullopt;
    GrooveData groove;
    groove.noteCount = in.read<std::uint16_t>();
    // Checked before the loop below, which uses the count to index the note arrays.
    if (groove.noteCount < 1 || groove.noteCount > GrooveData::kMaxNotes) return std::nullopt;
    groove.lengthBeats = in.read<float>();

    const auto name = in.read<std::array<char, kGrooveNameBytes>>();
    // Without a zero in the last byte, `name.data()` could be read past the array as a C string.
    if (name.back() != '\0') return std::nullopt;
    groove.name = name.data();
    // Refuses a name that `groove.name` did not take over unchanged.
    if (groove.name.view() != name.data()) return std::nullopt;

    for (int note = 0; note < groove.noteCount; ++note) {
        groove.noteStart[note] = in.read<float>();
        groove.noteLength[note] = in.read<float>();
        groove.noteVelocity[note] = in.read<std::uint8_t>();
    }
    return in.ok() && groove.isValid() ? std::optional(groove) : std::nullopt;
}

std::string writeKitFile(const Kit& kit) {
    ByteWriter out;
    out.append(kKitMagic);
    out.write(kKitFileVersion);
    writeKitSection(out, captureKit(kit));
    return out.finish();
}

// False leaves one of two states: after a bad header the kit is untouched, after an unreadable
// section start it is empty. A file that breaks off among the pads still returns true, with the
// pads read so far.
bool loadKitFile(Kit& kit, std::string_view bytes) {
    ByteReader in(bytes);
    if (in.take(kKitMagic.size()) != kKitMagic) return false;
    const auto version = in.read<std::uint32_t>();
    if (version < 1 || version > kKitFileVersion) return false;
    // Past the header the file replaces the kit, so whatever follows can never leave the old one in place.
    kit.clear();
    const std::optional<StoredKit> stored = readKitSection(in, kKitFileBlobVersions[version - 1]);
    if (stored) installKit(kit, *stored);
    return stored.has_value();
}

}  // namespace virela
