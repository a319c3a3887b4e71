#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/tuning/MtsClient.h"
#include "model/KeyFrequencies.h"
#include "model/ScaleRecord.h"

namespace virela {

// The pitch of every key: from an MTS-ESP master, else the local scale, else MIDI tuning messages, else twelve-tone
// equal temperament. Audio thread.
class KeyTuning final : public KeyFrequencies {
public:
    explicit KeyTuning(MtsClient& client);

    void setScale(const std::optional<ScaleRecord>& scale);
    void feedTuningSysex(std::span<const std::uint8_t> message);

    // Once per block: notices a master that came, went, retuned a key or renamed or reshaped its scale.
    void pollMaster();

    double keyToFrequency(int key, int channel) const override;
    double ratioOf(int key, int channel = kAnyChannel) const;  // to the reference key

    bool hasMaster() const { return hasMaster_; }
    bool isActive() const { return hasMaster_ || scale_ || client_.hasOwnTuning(); }
    const std::optional<ScaleRecord>& scale() const { return scale_; }
    int scaleSize() const;  // keys per period
    double period() const;

    // Changes whenever a pitch does, and whenever a master describes its scale anew.
    std::uint32_t generation() const { return generation_; }

private:
    // What a master says of its scale, beside the pitches.
    struct MasterScale {
        decltype(ScaleRecord::name) name;
        double period = 2.0;
        int mapSize = 0;

        bool operator==(const MasterScale&) const = default;
    };

    double localFrequency(int key) const;
    void refreshLocalTable();
    MasterScale describeMaster() const;

    MtsClient& client_;
    std::optional<ScaleRecord> scale_;
    std::array<double, kKeyCount> localTable_{};
    bool hasMaster_ = false;
    std::array<double, kKeyCount> masterTable_{};  // only to notice changes
    MasterScale masterScale_;                      // likewise
    int pollCursor_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace virela
