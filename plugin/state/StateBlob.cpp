/*
 * Turns a plug-in state into one string of bytes and back. Saving writes the newest layout, while
 * decoding walks front to back and lets the version say which fields are there, so both must keep
 * the same field order. A failed read up to the state JSON refuses the whole blob, but one in a
 * later section only resets that section. Values are migrated last, once all is read.
 */
#include "plugin/state/StateBlob.h"

#include <cmath>

#include "base/Json.h"
#include "base/Utf8.h"
#include "plugin/state/Migrations.h"

namespace virela {
namespace {

constexpr std::string_view kMagic = "VRLX";
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kMaxStateJsonBytes = 1024 * 1024;
constexpr int kBareValueCount = 47;

// The very first releases saved nothing but their values. Having no magic, they are known by size and range alone.
std::optional<StoredState> decodeBareBlob(std::string_view blob) {
    // The size has to match exactly: 47 values of 8 bytes are 376 bytes.
    if (blob.size() != kBareValueCount * sizeof(double)) return std::nullopt;
    ByteReader in(blob);
    StoredState state;
    for (int index = 0; index < kBareValueCount; ++index) {
        const auto value = in.read<double>();
        // Written as a negated range test so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(value >= paramSpecs[index].min && value <= paramSpecs[index].max)) return std::nullopt;
        state.values[index] = value;
    }
    state.legacyEnvelope = true;
    migrateValues(state.values, kBlobVersionFirst, kBareValueCount);
    return state;
}

void readValues(ByteReader& in, std::uint32_t count, ParamValues& values) {
    // The whole stored array is taken, even where it holds more values than this build knows, so
    // that the next field starts at the right byte. The product is 64-bit so that a large count
    // cannot wrap.
    ByteReader stored(in.take(std::uint64_t{count} * sizeof(double)));
    for (std::uint32_t index = 0; index < count && index < values.size(); ++index)
        if (const auto value = stored.read<double>(); std::isfinite(value))
            values[index] = clampToParamRange(static_cast<int>(index), value);
}

std::string readStateJson(ByteReader& in, std::uint32_t version) {
    const std::string_view text = in.take(in.read<std::uint32_t>());
    // The text has left the reader by now, so dropping it does not shift the sections behind it.
    if (text.size() > kMaxStateJsonBytes || !jsonDepthOk(text)) return {};
    return migrateStateJson(toValidUtf8(text), version);
}

}  // namespace

StateBlob savePluginState(const StoredState& state) {
    ByteWriter out;
    out.append(kMagic);
    out.write<std::uint32_t>(kBlobVersionNewest);
    out.write<std::uint32_t>(kParamCount);
    out.write(state.values);
    // value() throws when there is no map, as after decoding a version without one, so the caller
    // has to fill it in first.
    out.write(state.ccMap.value());
    out.write(static_cast<std::uint32_t>(state.stateJson.size()));
    out.append(state.stateJson);
    writeKitSection(out, state.kit);
    writeLineSection(out, state.line);
    writeGrooveSection(out, state.groove);
    return out.finish();
}

std::optional<StoredState> decodePluginState(std::string_view blob) {
    if (!blob.starts_with(kMagic)) return decodeBareBlob(blob);
    ByteReader in(blob.substr(kMagic.size()));
    const auto version = in.read<std::uint32_t>();
    const auto count = in.read<std::uint32_t>();

    StoredState state;
    readValues(in, count, state.values);
    if (version >= kBlobVersionCcMap) state.ccMap = in.read<CcMap>();
    if (version >= kBlobVersionStateJson) state.stateJson = readStateJson(in, version);
    if (!in.ok()) return std::nullopt;

    if (version >= kBlobVersionKit) state.kit = readKitSection(in, version).value_or(StoredKit{});
    if (version >= kBlobVersionLine) state.line = readLineSection(in).value_or(LinePattern{});
    if (version >= kBlobVersionGroove) state.groove = readGrooveSection(in).value_or(GrooveData{});
    state.legacyEnvelope = hasLegacyEnvelope(version, count);
    migrateValues(state.values, version, count);
    return state;
}

std::optional<std::size_t> stateJsonLengthOffset(std::string_view blob) {
    if (!blob.starts_with(kMagic) || blob.size() < kHeaderBytes) return std::nullopt;
    // The count is the last four of the twelve header bytes. With a count of 100 the length stands
    // at 12 + 800 + sizeof(CcMap).
    const std::uint64_t count = ByteReader(blob.substr(kHeaderBytes - sizeof(std::uint32_t))).read<std::uint32_t>();
    const std::uint64_t offset = kHeaderBytes + count * sizeof(double) + sizeof(CcMap);
    return offset + sizeof(std::uint32_t) <= blob.size() ? std::optional<std::size_t>(offset) : std::nullopt;
}

}  // namespace virela
