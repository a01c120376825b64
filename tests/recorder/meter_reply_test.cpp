// The recorder's reading of the meter's replies, case by case.
#include "recorder/meter_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace benchcal {
namespace {

// Pads with spaces up to length and never shortens, so the 24-character good reply can be
// stretched to each width tested.
std::string Padded(std::string reply, std::size_t length) {
    reply.resize(std::max(reply.size(), length), ' ');
    return reply;
}

struct ReplyCase {
    const char* what;
    std::string reply;
    std::optional<double> temperature;  // nothing: not valid
    std::optional<double> pressure;
};

// The cases show that only replies of 30 to 40 characters are read; 29 and 41 are refused. A value
// counts only when its own tag follows it, so one missing tag drops just that value.
TEST(RecorderReply, EachReplyGivesTheValuesItTags) {
    const std::string good = "101.325,KPA,23.50,CEL,OK";
    const ReplyCase cases[] = {
        {"29 characters", Padded(good, 29), {}, {}},
        {"30 characters", Padded(good, 30), 23.5, 101.325},
        {"40 characters", Padded(good, 40), 23.5, 101.325},
        {"41 characters", Padded(good, 41), {}, {}},
        {"as the meter sends it", "   101.325,KPA,     23.50,CEL,OK\r\n", 23.5, 101.325},
        {"negative pressure", Padded("-1.25,KPA,21.0,CEL,OK", 30), 21.0, -1.25},
        {"two commas only", Padded("101.325,KPA,23.50 CEL OK", 30), {}, {}},
        {"no KPA tag", Padded("101.325,PSI,23.50,CEL,OK", 30), 23.5, {}},
        {"no CEL tag", Padded("101.325,KPA,23.50,FAR,OK", 30), {}, 101.325},
        {"no tag at all", Padded("101.325,PSI,23.50,FAR,OK", 30), {}, {}},
        {"tagged text that is no number", Padded("abc,KPA,x23,CEL,OK", 30), {}, {}},
        {"nothing", "", {}, {}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RecorderReading r = ParseRecorderReply(c.reply);
        // The reading is valid when at least one of the two values was found.
        EXPECT_EQ(r.readingValid, c.temperature || c.pressure);
        // Each value is compared only when its flag says it is valid, so an invalid value has to
        // match an empty expectation.
        EXPECT_EQ(r.temperatureValid ? std::optional(r.temperature) : std::nullopt, c.temperature);
        EXPECT_EQ(r.pressureValid ? std::optional(r.pressure) : std::nullopt, c.pressure);
    }
}

}  // namespace
}  // namespace benchcal
