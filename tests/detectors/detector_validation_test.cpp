// The detector validation checks on the virtual bench: closed valves that
// hold or leak, channels that regulate or not, and the gas linearity
// points at the configured factor with their hold time.
#include <gtest/gtest.h>

#include <ostream>

#include "detector_bench.h"
#include "detectors/detector_validation.h"
#include "procedures/table_swap.h"

namespace benchcal::testing {
namespace {

struct LeakCase {
    const char* name;
    DetectorSetup setup;
    std::string text;  // "" when the check passes
};
void PrintTo(const LeakCase& c, std::ostream* os) { *os << c.name; }

DetectorSetup With(DetectorSetup setup, std::string faults, std::map<std::string, std::string> module = {}) {
    setup.faults = std::move(faults);
    setup.module = std::move(module);
    return setup;
}

std::string LeakingValve(const char* position, int channel, double flow) {
    return R"({"leakingValves": [{"position": ")" + std::string(position) + R"(", "channel": )" +
           std::to_string(channel) + R"(, "flow": )" + std::to_string(flow) + "}]}";
}

class ValvesLeakCheck : public ::testing::TestWithParam<LeakCase> {};

TEST_P(ValvesLeakCheck, EachClosedValveAndEachChannelIsJudged) {
    const LeakCase& c = GetParam();
    DetectorBench b(c.setup);
    DetectorRun run = b.Run();
    EXPECT_EQ(CheckValvesLeak(run), c.text.empty() ? 0 : -1);
    EXPECT_EQ(b.session.StatusText, c.text);
    if (!c.text.empty()) return;
    // Every channel is left on at half its full scale.
    for (const GasChannelProfile& gas : b.Profile().gases) {
        float setpoint = 0;
        ASSERT_EQ(DetectorRead(*b.gc, b.kind, ChannelOp::ReadSetpoint, gas.channel, b.side, setpoint), 0);
        EXPECT_FLOAT_EQ(setpoint, ReadSheetPoints(run, gas.sheet).fullScale / 2) << gas.slot;
    }
}

const DetectorSetup kFid = DetectorOf("FID", "US1232030003");
const DetectorSetup kNpd = DetectorOf("NPD", "US1242030011", "back detector");
const DetectorSetup kGdi = DetectorOf("GDI", "US1248030013");

INSTANTIATE_TEST_SUITE_P(
    Bench, ValvesLeakCheck,
    ::testing::Values(
        LeakCase{"FidTight", kFid, ""}, LeakCase{"NpdTight", kNpd, ""}, LeakCase{"GdiTight", kGdi, ""},
        LeakCase{"FidMakeupJustTight", With(kFid, LeakingValve("front detector", 3, 0.8)), ""},
        LeakCase{"FidHydrogenLeaks", With(kFid, LeakingValve("front detector", 1, 1.5)),
                 "Hydrogen valve is leaking Front Det"},
        LeakCase{"NpdAirLeaks", With(kNpd, LeakingValve("back detector", 2, 1.5)), "Air valve is leaking Back Det"},
        // The GDI's gases share the helium supply: its second valve is read too.
        LeakCase{"GdiSecondValveLeaks", With(kGdi, LeakingValve("front detector", 2, 1.5)),
                 "One of the proportional valve is leaking Front Det"},
        // An air channel too slow to reach half scale settles far below it.
        LeakCase{"FidAirDoesNotRegulate",
                 With(kFid, "", {{"channels", R"({"air": {"gain": 0.94, "timeConstant": 600}})"}}),
                 "The Air channel is not regulating or inlet is too low Front Det"}),
    [](const auto& info) { return std::string(info.param.name); });

// The times of the set-point writes on a channel, from now on.
std::shared_ptr<std::vector<double>> SetpointTimes(DetectorBench& b, int group) {
    auto times = std::make_shared<std::vector<double>>();
    b.link->SetObserver([&b, times, group](const SentCommand& sent) {
        if (sent.group == group && sent.type == 0x02) times->push_back(b.clock.SecondsOfDay());
    });
    return times;
}

TEST(GasLinearity, PointsRunAtTheFactorAndHydrogenHoldsEachForThirtySeconds) {
    DetectorBench b(kFid);
    b.session.SetpointFactor = 2;
    DetectorRun run = b.Run();
    const auto hydrogen = SetpointTimes(b, 0x20);
    ASSERT_EQ(CheckGasLinearity(run, b.Gas(1)), 0) << b.session.StatusText;
    const auto& points = run.record.Gas[0];
    ASSERT_EQ(points.Points, 6);
    const float sheet[] = {2, 5, 10, 15, 25, 30};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(points.Set[k], 2 * sheet[k]);
    EXPECT_FLOAT_EQ(points.FullScale, 100);
    // The cleaning write, then one write a point: each point waited its 30 s
    // and the meter's averaged reading.
    ASSERT_EQ(hydrogen->size(), 7u);
    for (std::size_t k = 2; k < hydrogen->size(); ++k) EXPECT_GT((*hydrogen)[k] - (*hydrogen)[k - 1], 36) << k;

    const auto air = SetpointTimes(b, 0x28);
    ASSERT_EQ(CheckGasLinearity(run, b.Gas(2)), 0) << b.session.StatusText;
    ASSERT_EQ(air->size(), 7u);
    for (std::size_t k = 2; k < air->size(); ++k) EXPECT_LT((*air)[k] - (*air)[k - 1], 30) << k;
}

TEST(GasLinearity, CleansAtTheSheetsHighestPointAndEndsOnTheExhaust) {
    DetectorBench b(kFid);
    b.session.SetpointFactor = 2;
    DetectorRun run = b.Run();
    b.link->ClearSent();
    ASSERT_EQ(CheckGasLinearity(run, b.Gas(3)), 0) << b.session.StatusText;
    std::vector<std::string> makeupSetpoints;
    for (const SentCommand& sent : b.link->Sent())
        if (sent.group == 0x30 && sent.type == 0x02) makeupSetpoints.push_back(sent.data);
    ASSERT_FALSE(makeupSetpoints.empty());
    EXPECT_EQ(makeupSetpoints.front(), "07D0");  // 20 ml/min, the sheet's highest
    EXPECT_EQ(makeupSetpoints.back(), "0FA0");   // 40 ml/min, its last point doubled
    float on = 1;
    ASSERT_EQ(DetectorRead(*b.gc, b.kind, ChannelOp::ReadOnState, DetectorChannel::Gas3, b.side, on), 0);
    EXPECT_EQ(on, 0) << "the make-up ends switched off";
    EXPECT_TRUE(b.bench->GetBench().JigOutput(jig_valve::kExhaust));
    EXPECT_FALSE(b.bench->GetBench().JigOutput(jig_valve::kFlowMeter));
}

}  // namespace
}  // namespace benchcal::testing
