// The unit's data read through the protocol from the virtual bench in
// process.
#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
}  // namespace benchcal
