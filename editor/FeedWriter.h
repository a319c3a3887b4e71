#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/UiFeed.h"

namespace virela {

// Each is empty when there is nothing to say.
struct FeedScripts {
    std::string tuning;
    std::string degrees;
    std::string main;
};

// Turns the feed into scripts for the page, leaving out what the page already shows. Main thread only.
class FeedWriter {
public:
    // Takes the feed's parameter changes, so the scripts must then be sent.
    FeedScripts collect(UiFeed& feed);
    // The next scripts carry every value.
    void resetFeedCaches() { *this = {}; }

private:
    std::string displayCalls(const FeedFrame& frame);
    std::string numbersCall(std::string_view callback, std::initializer_list<double> values, int decimals);
    std::string flagCall(std::string_view callback, bool flag);
    std::string voiceActivityCall(const FeedFrame& frame);
    std::string laneStateCall(const FeedFrame& frame);
    std::string modFeedCall(const ModDisplayFeed& display);
    std::string playheadCall(const VoiceDisplay& voice);

    // Whether the values differ visibly from those last sent to the callback. If so, they now count as sent.
    bool takeChange(std::string_view callback, std::span<const double> values);

    std::map<std::string_view, std::vector<double>> sentValues_;
    std::string sentModFeed_;
    std::optional<std::uint32_t> sentTuningGeneration_;
    std::optional<std::uint32_t> sentDegreeGeneration_;
};

}  // namespace virela
