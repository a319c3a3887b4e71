/*
 * Looks up a tuning library's functions at construction and answers questions about the master
 * through the stored pointers, each of which may be null. Apart from that, parseMidiData() strips
 * a message's framing, picks a layout by its kind and hands the rest to a retune method, which
 * checks the length before it changes ownTable_. The two halves share no data: a caller that finds
 * no master has to turn to the own table itself.
 */
#include "engine/tuning/MtsClient.h"

#include <algorithm>
#include <cmath>

namespace virela {
namespace {

constexpr std::size_t kNameBytes = 16;
// A semitone number, then a fraction of a semitone in two bytes of seven bits, the high one first.
constexpr std::size_t kPitchBytes = 3;
constexpr std::size_t kChannelMaskBytes = 3;
constexpr std::size_t kPitchClasses = 12;

template <typename Function>
void bind(Function*& function, const platform::SharedLibrary& library, const char* name) {
    function = library.find<Function>(name);
}

double frequencyOf(double semitone) { return 440.0 * std::exp2((semitone - 69.0) / 12.0); }
int fourteenBits(std::uint8_t high, std::uint8_t low) { return high << 7 | low; }

}  // namespace

MtsClient::MtsClient(const std::string& libraryPath) : library_(libraryPath) {
    bind(hasMaster_, library_, "MTS_HasMaster");
    bind(useMultiChannel_, library_, "MTS_UseMultiChannelTuning");
    bind(channelTable_, library_, "MTS_GetMultiChannelTuningTable");
    bind(filterNote_, library_, "MTS_ShouldFilterNote");
    bind(filterChannelNote_, library_, "MTS_ShouldFilterNoteMultiChannel");
    bind(scaleName_, library_, "MTS_GetScaleName");
    bind(periodRatio_, library_, "MTS_GetPeriodRatio");
    bind(mapSize_, library_, "MTS_GetMapSize");
    if (const auto registerClient = library_.find<void()>("MTS_RegisterClient")) registerClient();
    // Without this function the pointer stays null and hasMaster() is false, which tells callers
    // to keep away from noteToFrequency().
    if (const auto getTable = library_.find<const double*()>("MTS_GetTuningTable")) table_ = getTable();
    for (int key = 0; key < kKeyCount; ++key) ownTable_[key] = frequencyOf(key);
}

MtsClient::~MtsClient() {
    // Members outlive this body, so library_ can still be searched and called here.
    if (const auto deregisterClient = library_.find<void()>("MTS_DeregisterClient")) deregisterClient();
}

bool MtsClient::usesChannelTable(int channel) const {
    return channel >= 0 && channel < kMidiChannelCount && useMultiChannel_ &&
           useMultiChannel_(static_cast<signed char>(channel));
}

double MtsClient::noteToFrequency(int key, int channel) const {
    const double* table =
        channelTable_ && usesChannelTable(channel) ? channelTable_(static_cast<signed char>(channel)) : nullptr;
    // The mask wraps a key instead of clamping it, and bounds the index only while kKeyCount is a
    // power of two.
    return (table ? table : table_)[key & kKeyMask];
}

bool MtsClient::shouldFilterNote(int key, int channel) const {
    const auto filter = filterChannelNote_ && usesChannelTable(channel) ? filterChannelNote_ : filterNote_;
    const int knownChannel = channel >= 0 && channel < kMidiChannelCount ? channel : -1;
    return filter && filter(static_cast<char>(key & kKeyMask), static_cast<signed char>(knownChannel));
}

std::string_view MtsClient::scaleName() const {
    const char* name = scaleName_ ? scaleName_() : nullptr;
    return name ? name : "";
}

// Like most receivers this ignores the device, the bank, the program, the channel mask and the checksum.
bool MtsClient::parseMidiData(Bytes message) {
    if (!message.empty() && message.front() == 0xF0) message = message.subspan(1);
    // Cuts at the first byte with its top bit set, such as the closing 0xF7. Only seven-bit data
    // is left, which fourteenBits() and the key numbers in retuneSomeKeys() rely on.
    message = Bytes(message.begin(), std::ranges::find_if(message, [](std::uint8_t byte) { return byte > 0x7F; }));
    if (message.size() < 4 || (message[0] != 0x7E && message[0] != 0x7F) || message[2] != 0x08) return false;

    // Skipping past the end gives an empty span, so that a short message fails the length checks
    // instead of reading out of bounds.
    const auto after = [body = message.subspan(4)](std::size_t skipped) {
        return body.subspan(std::min(skipped, body.size()));
    };
    const auto retune = [&] {
        // What stands before the pitches or the count is skipped: for 0x01 a program and a name,
        // 17 bytes; for 0x04 a bank as well, 18.
        switch (message[3]) {
            case 0x01: return retuneAllKeys(after(1 + kNameBytes));
            case 0x04: return retuneAllKeys(after(2 + kNameBytes));
            case 0x02: return retuneSomeKeys(after(1));
            case 0x07: return retuneSomeKeys(after(2));
            case 0x05: return retuneOctave(after(2 + kNameBytes), 1);
            case 0x06: return retuneOctave(after(2 + kNameBytes), 2);
            case 0x08: return retuneOctave(after(kChannelMaskBytes), 1);
            case 0x09: return retuneOctave(after(kChannelMaskBytes), 2);
            default: return false;
        }
    };
    const bool retuned = retune();
    hasOwnTuning_ |= retuned;
    return retuned;
}

bool MtsClient::retuneAllKeys(Bytes pitches) {
    // Checked in full first, so that a message cut short changes no key.
    if (pitches.size() < kKeyCount * kPitchBytes) return false;
    for (int key = 0; key < kKeyCount; ++key) retuneKey(key, pitches.subspan(key * kPitchBytes));
    return true;
}

bool MtsClient::retuneSomeKeys(Bytes countAndChanges) {
    constexpr std::size_t kChangeBytes = 1 + kPitchBytes;
    if (countAndChanges.empty()) return false;
    const std::size_t count = countAndChanges.front();
    const Bytes changes = countAndChanges.subspan(1);
    if (count == 0 || changes.size() < count * kChangeBytes) return false;
    for (std::size_t at = 0; at < count * kChangeBytes; at += kChangeBytes)
        retuneKey(changes[at], changes.subspan(at + 1));
    return true;
}

bool MtsClient::retuneOctave(Bytes offsets, std::size_t bytesEach) {
    if (offsets.size() < kPitchClasses * bytesEach) return false;
    for (int key = 0; key < kKeyCount; ++key) {
        const Bytes offset = offsets.subspan(key % kPitchClasses * bytesEach);
        // One byte counts cents from 64, so 0 is -0.64 semitones and 127 is +0.63. Two bytes span
        // about a semitone either way from 8192.
        const double semitones =
            bytesEach == 1 ? (offset[0] - 64) / 100.0 : (fourteenBits(offset[0], offset[1]) - 8192) / 8192.0;
        // Starts from equal temperament, not from the present entry, so repeated messages do not
        // add up.
        ownTable_[key] = frequencyOf(key + semitones);
    }
    return true;
}

void MtsClient::retuneKey(int key, Bytes pitch) {
    const bool noChange = pitch[0] == 0x7F && pitch[1] == 0x7F && pitch[2] == 0x7F;
    // Pitch 69 with the fraction bytes 0x40 and 0x00 is 69 + 8192 / 16384 = 69.5, about 452.9 Hz.
    if (!noChange) ownTable_[key] = frequencyOf(pitch[0] + fourteenBits(pitch[1], pitch[2]) / 16384.0);
}

}  // namespace virela
