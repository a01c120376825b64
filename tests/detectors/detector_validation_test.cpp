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
    // Every channel is left on where it regulated (half or a fifth of its
    // full scale), or low with its supply closed (the TCD: a full scale of
    // 5 ml/min regulates at 2.5 and is left at 0.5).
    const LeakCheckProfile& leak = b.Profile().leak;
    for (const GasChannelProfile& gas : b.Profile().gases) {
        float setpoint = 0;
        ASSERT_EQ(DetectorRead(*b.gc, b.kind, ChannelOp::ReadSetpoint, gas.channel, b.side, setpoint), 0);
        const double fraction = leak.leaveFraction > 0 ? leak.leaveFraction : leak.regulationFraction;
        EXPECT_FLOAT_EQ(setpoint, ReadSheetPoints(run, gas.sheet).fullScale * fraction) << gas.slot;
        EXPECT_EQ(b.bench->GetBench().JigOutput(gas.supply), leak.leaveFraction == 0) << gas.slot;
    }
}

const DetectorSetup kFid = DetectorOf("FID", "US1232030003");
const DetectorSetup kNpd = DetectorOf("NPD", "US1242030011", "back detector");
const DetectorSetup kGdi = DetectorOf("GDI", "US1248030013");
const DetectorSetup kEcd = DetectorOf("ECD", "US1233040004", "back detector");
const DetectorSetup kTcd = DetectorOf("TCD", "US1243040014");
const DetectorSetup kFpd = DetectorOf("FPD", "US1245030012");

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
                 "The Air channel is not regulating or inlet is too low Front Det"},
        LeakCase{"EcdTight", kEcd, ""}, LeakCase{"TcdTight", kTcd, ""}, LeakCase{"FpdTight", kFpd, ""},
        // The make-up valve may move the flow by up to 5 ml/min (the module reads its 2 ml/min offset off it).
        LeakCase{"EcdMakeupJustTight", With(kEcd, LeakingValve("back detector", 1, 4.5)), ""},
        LeakCase{"EcdMakeupLeaks", With(kEcd, LeakingValve("back detector", 1, 8.0)),
                 "N2 Make-up valve is leaking Back Det"},
        // Only a rise of more than 0.3 ml/min counts on the helium valve.
        LeakCase{"TcdHeliumJustTight", With(kTcd, LeakingValve("front detector", 1, 0.25)), ""},
        LeakCase{"TcdHeliumLeaks", With(kTcd, LeakingValve("front detector", 1, 0.4)),
                 "Helium valve is leaking Front Det"},
        LeakCase{"FpdAirLeaks", With(kFpd, LeakingValve("front detector", 2, 3.0)), "Air valve is leaking Front Det"}),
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

// The helium points run at the sheet's set-points whatever the factor.
TEST(GasLinearity, TheTcdsHeliumPointsIgnoreTheFactor) {
    DetectorBench b(kTcd);
    b.session.SetpointFactor = 2;
    DetectorRun run = b.Run();
    ASSERT_EQ(CheckGasLinearity(run, b.Gas(3)), 0) << b.session.StatusText;
    const SheetPoints sheet = ReadSheetPoints(run, b.Gas(3).sheet);
    const auto& points = run.record.Gas[2];
    ASSERT_EQ(points.Points, sheet.count);
    for (int k = 0; k < sheet.count; ++k) EXPECT_FLOAT_EQ(points.Set[k], sheet.setpoints[k]) << k;
    float on = 1;
    ASSERT_EQ(DetectorRead(*b.gc, b.kind, ChannelOp::ReadOnState, DetectorChannel::Gas1, b.side, on), 0);
    EXPECT_EQ(on, 0) << "the helium ends switched off";
}

// After the cleaning an FPD channel starts from its lowest set-point: off,
// three seconds, on again; hydrogen once its outlet is on the meter, air
// before.
TEST(GasLinearity, TheFpdsChannelsAreReArmedAfterTheCleaning) {
    for (int slot : {1, 2}) {
        SCOPED_TRACE(slot);
        DetectorBench b(kFpd);
        DetectorRun run = b.Run();
        const int group = slot == 1 ? 0x20 : 0x28;
        struct Seen {
            int type;
            std::string data;
            double at;
            bool meter;
        };
        auto seen = std::make_shared<std::vector<Seen>>();
        b.link->SetObserver([&b, seen, group](const SentCommand& sent) {
            if (sent.group == group && (sent.type == 0x04 || sent.type == 0x02))
                seen->push_back({sent.type, sent.data, b.clock.SecondsOfDay(),
                                 b.bench->GetBench().JigOutput(jig_valve::kFlowMeter)});
        });
        ASSERT_EQ(CheckGasLinearity(run, b.Gas(slot)), 0) << b.session.StatusText;
        // The cleaning's set-point and on, then the re-arm: lowest set-point, off, on.
        ASSERT_GE(seen->size(), 5u);
        const Seen& lowest = (*seen)[2];
        const Seen& off = (*seen)[3];
        const Seen& on = (*seen)[4];
        EXPECT_EQ(lowest.type, 0x02);
        EXPECT_EQ(off.type, 0x04);
        EXPECT_EQ(off.data, "00");
        EXPECT_EQ(on.type, 0x04);
        EXPECT_EQ(on.data, "01");
        EXPECT_GE(on.at - off.at, 3.0);
        EXPECT_EQ(off.meter, slot == 1) << "the outlet on the meter before the re-arm for hydrogen only";
    }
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
