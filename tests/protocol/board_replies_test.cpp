// The unit's data read through the protocol from the virtual bench in
// process, its board answering soundly or spoiling every read reply.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/instrument.h"
#include "protocol/unit_data.h"
#include "sim/sim_link.h"
#include "sim/virtual_bench.h"
#include "support/test_session.h"

namespace benchcal {
namespace {

class BenchUnit : public ::testing::Test {
protected:
    void Use(const std::string& boardReadReplies) {
        std::vector<std::string> errors;
        bench = sim::VirtualBench::Load(
            R"({"unit": {"manufacturingDate": "12312019", "barometricPressure": 99.87, "pressureOffset": 1.5,
                         "totalRuns": 77, "ovenTemperature": 90},
                "faults": {"boardReadReplies": ")" +
                boardReadReplies + "\"}}",
            t.clock, errors);
        ASSERT_TRUE(bench) << (errors.empty() ? "" : errors.front());
        link = std::make_unique<sim::SimLink>(bench->Instrument(), t.clock);
        link->SetRemoteTCPPort(2551);
        ASSERT_TRUE(link->Connect());
        t.session.CommOpen = true;
        gc = std::make_unique<Instrument>(t.session, *link);
    }

    testing::TestSession t;
    std::unique_ptr<sim::VirtualBench> bench;
    std::unique_ptr<sim::SimLink> link;
    std::unique_ptr<Instrument> gc;
};

TEST_F(BenchUnit, ReadsEndWithTheWholeFrameAndKeepOnlyTheUnitsPauses) {
    Use("sound");
    const std::int64_t start = t.clock.ElapsedMs();
    EXPECT_EQ(ReadUnitIdentity(*gc).totalRuns, "77");
    // Five reads of 150 ms each, then the total runs with 500 ms before and
    // 1000 ms after sending; the session clock counts seconds of the day.
    EXPECT_NEAR(t.clock.ElapsedMs() - start, 5 * 150 + 500 + 1000, 2);
}

struct ReplyCase {
    const char* name;
    const char* fault;  // how the bench answers board reads
    bool sound;         // the values come through
    const char* serial;
};
// Test listings name the case, not its settings.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class BoardReadRepliesTest : public BenchUnit, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(BoardReadRepliesTest, ASpoiltReplyIsRetriedThenReadAsNoReplyNeverAsAValue) {
    t.session.RetryCount = 2;
    Use(GetParam().fault);
    const bool sound = GetParam().sound;
    const UnitIdentity id = ReadUnitIdentity(*gc);
    EXPECT_EQ(id.manufacturingDate, sound ? "12312019" : "");
    EXPECT_EQ(id.instrumentSerial, GetParam().serial);
    EXPECT_EQ(id.cassetteSerial, sound ? "712101234" : "");
    EXPECT_EQ(id.barometricPressure, sound ? "101.37" : "");
    EXPECT_EQ(id.pressureOffsetRead, sound);
    EXPECT_DOUBLE_EQ(id.pressureOffset, sound ? 1.5 : 0);
    const std::string nothing = NothingReadReason(gc->HeardSoFar(), "10.0.0.1:2551");
    // Only an instrument that never gave one sound reply counts as unread.
    EXPECT_EQ(nothing.empty(), !std::string(GetParam().serial).empty()) << nothing;
    EXPECT_EQ(id.totalRuns, sound ? "77" : "");
    const auto oven = ReadOvenTemperature(*gc);
    ASSERT_EQ(oven.has_value(), sound) << "a spoilt reply is no reading";
    EXPECT_NEAR(oven.value_or(90), 90, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Board, BoardReadRepliesTest,
    ::testing::Values(ReplyCase{"sound", "sound", true, "712001234"},
                      ReplyCase{"wrongChecksum", "badChecksum", false, ""},
                      // Only the serial number read itself is answered.
                      ReplyCase{"serialItemForEveryRead", "serialItem", false, "712001234"},
                      ReplyCase{"lengthLargerThanArrived", "longLength", false, ""},
                      ReplyCase{"lengthSmallerThanArrived", "shortLength", false, ""},
                      ReplyCase{"garbage", "garbage", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace benchcal
