#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/Limits.h"
#include "platform/SharedLibrary.h"

namespace virela {

// A client of an MTS-ESP tuning master, through the library that a master installs. Without that library there is never
// a master. It also keeps a table of its own, which MIDI tuning messages change.
//
// Built and destroyed on the main thread. Either thread may ask about the master; the own table is the audio thread's.
class MtsClient {
public:
    explicit MtsClient(const std::string& libraryPath);
    ~MtsClient();

    bool hasMaster() const { return table_ && hasMaster_ && hasMaster_(); }

    // These only while there is a master. A channel outside 0..15 stands for any.
    double noteToFrequency(int key, int channel) const;
    bool shouldFilterNote(int key, int channel) const;
    int mapSize() const { return mapSize_ ? mapSize_() : -1; }  // not positive when the master gives none
    double periodRatio() const { return periodRatio_ ? periodRatio_() : 2.0; }
    std::string_view scaleName() const;

    // False for anything but a well-formed tuning message.
    bool parseMidiData(std::span<const std::uint8_t> message);
    bool hasOwnTuning() const { return hasOwnTuning_; }
    double ownFrequency(int key) const { return ownTable_[key & kKeyMask]; }

private:
    using Bytes = std::span<const std::uint8_t>;
    static constexpr int kKeyMask = kKeyCount - 1;

    bool usesChannelTable(int channel) const;
    bool retuneAllKeys(Bytes pitches);
    bool retuneSomeKeys(Bytes countAndChanges);
    bool retuneOctave(Bytes offsets, std::size_t bytesEach);
    void retuneKey(int key, Bytes pitch);

    platform::SharedLibrary library_;
    bool (*hasMaster_)();
    bool (*useMultiChannel_)(signed char);
    const double* (*channelTable_)(signed char);
    bool (*filterNote_)(char, signed char);
    bool (*filterChannelNote_)(char, signed char);
    const char* (*scaleName_)();
    double (*periodRatio_)();
    signed char (*mapSize_)();
    const double* table_ = nullptr;  // the master writes through it

    std::array<double, kKeyCount> ownTable_{};
    bool hasOwnTuning_ = false;
};

}  // namespace virela
