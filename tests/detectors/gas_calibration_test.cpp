// Gas-channel calibrations of the detector kinds on the virtual bench: each
// channel ends with a table that brings the module onto the meter, the
// meter's reading is taken as the channel's gas, and the tables go to the
// module in the position worked on.
#include <gtest/gtest.h>

#include <ostream>

#include "detector_bench.h"
#include "detectors/detector_validation.h"
#include "detectors/gas_calibration.h"
#include "detectors/gas_pass.h"

namespace benchcal::testing {
namespace {

// Runs each detector kind's gas-channel calibration and linearity check on a DetectorBench, one
// test instance per kind, so that each channel ends up agreeing with the meter. Other tests pin
// the parts: CorrelationAcceptable's per-channel limits, HeliumCorrected's factors,
// SetpointReached's tolerance, and which module address receives the tables in the back position.
// CalibrateGasChannel writes the fitted table to the module. CheckGasLinearity then fills
// run.record.Gas with the set and meter values that the tolerance check reads.
struct KindCase {
    const char* name;
    DetectorSetup setup;
};
// Lets gtest print a case by its kind name instead of the struct's raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class ChannelCalibration : public ::testing::TestWithParam<KindCase> {};

// Returns 0 if the read fails; the failed EXPECT reports it.
float Setpoint(DetectorBench& b, DetectorChannel channel) {
    float value = 0;
    EXPECT_EQ(DetectorRead(*b.gc, b.kind, ChannelOp::ReadSetpoint, channel, b.side, value), 0);
    return value;
}

TEST_P(ChannelCalibration, EveryChannelAgreesWithTheMeterAfterwards) {
    DetectorBench b(GetParam().setup);
    DetectorRun run = b.Run();
    // Every channel is calibrated before any linearity check runs.
    for (const GasChannelProfile& gas : b.Profile().gases) {
        // The table before calibration; a calibrated table must differ from it.
        const CalibrationTable linear = b.MarkTable(gas);
        ASSERT_EQ(CalibrateGasChannel(run, gas), 0) << gas.slot << ": " << b.session.StatusText;
        EXPECT_NE(b.ModuleTable(gas.channel), linear) << gas.slot;
        const SheetPoints points = ReadSheetPoints(run, gas.sheet);
        EXPECT_FLOAT_EQ(Setpoint(b, gas.channel), points.setpoints[0]) << "left at the lowest point";
        EXPECT_TRUE(b.bench->GetBench().JigOutput(jig_valve::kExhaust));
        EXPECT_FALSE(b.bench->GetBench().JigOutput(jig_valve::kFlowMeter));
    }
    for (const GasChannelProfile& gas : b.Profile().gases) {
        ASSERT_EQ(CheckGasLinearity(run, gas), 0) << gas.slot << ": " << b.session.StatusText;
        // Slots are numbered from 1, so Gas is indexed slot - 1.
        const auto& points = run.record.Gas[static_cast<std::size_t>(gas.slot - 1)];
        ASSERT_GT(points.Points, 0);
        // Within 1 %, the meter's noise and a step of the table over the full scale.
        const double step = points.FullScale / 1000;
        for (int k = 0; k < points.Points; ++k)
            EXPECT_NEAR(points.Meter[k], points.Set[k], 0.01 * points.Set[k] + 0.15 + step)
                << gas.slot << " point " << k;
    }
}

// NPD and TCD sit in the back position; the other kinds use DetectorOf's default position.
INSTANTIATE_TEST_SUITE_P(Kinds, ChannelCalibration,
                         ::testing::Values(KindCase{"FID", DetectorOf("FID", "US1232030003")},
                                           KindCase{"NPD", DetectorOf("NPD", "US1242030011", "back detector")},
                                           KindCase{"GDI", DetectorOf("GDI", "US1248030013")},
                                           KindCase{"ECD", DetectorOf("ECD", "US1233040004")},
                                           KindCase{"TCD", DetectorOf("TCD", "US1243040014", "back detector")},
                                           KindCase{"FPD", DetectorOf("FPD", "US1245030012")}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where each channel's fit stops holding: 0.0015 below 1, the TCD's helium
// 0.003 (its text keeps its "(<0.998)").
TEST(CfLimit, EachChannelRejectsItsOwnShortfall) {
    // The TCD's limit is 0.997, so 0.9975 passes and 0.9969 fails. The ECD's limit is 0.9985, so
    // 0.9986 passes and 0.9975 fails. FPD slot 2 rejects 0.9984, and a value above 1 (1.002)
    // passes.
    const struct {
        const char* kind;
        int slot;
        float cf;
        bool accepted;
    } cases[] = {
        {"TCD", 3, 0.9975f, true}, {"TCD", 3, 0.9969f, false}, {"ECD", 3, 0.9986f, true},
        {"ECD", 3, 0.9975f, false}, {"FPD", 2, 0.9984f, false}, {"FPD", 1, 1.002f, true},
    };
    for (const auto& c : cases) {
        // The bench is built only to turn the kind name into its kind number.
        const DetectorProfile& profile = *DetectorProfileOf(DetectorBench(DetectorOf(c.kind, "US1")).kind);
        for (const GasChannelProfile& gas : profile.gases)
            if (gas.slot == c.slot)
                EXPECT_EQ(CorrelationAcceptable(c.cf, gas.cfShortfall), c.accepted) << c.kind << " " << c.cf;
    }
}

TEST(HeliumOption, TheMeterReadsHeliumAndEachGasTakesItsFactor) {
    struct Case {
        int kind;
        int slot;
        double reading;
        double stored;
    };
    // The factor is stored / reading: 2 for the FID's first gas (14.8 to 29.6), 0.9 for its second
    // and for the NPD's and GDI's third, and 1 for the GDI's first. With the option off, the
    // reading is returned unchanged.
    for (const Case& c : {Case{detector_kind::kFid, 1, 14.8, 29.6}, Case{detector_kind::kFid, 2, 14.8, 13.32},
                          Case{detector_kind::kNpd, 3, 10, 9}, Case{detector_kind::kGdi, 1, 14.8, 14.8},
                          Case{detector_kind::kGdi, 3, 10, 9}}) {
        const GasChannelProfile& gas = DetectorProfileOf(c.kind)->gases[static_cast<std::size_t>(c.slot - 1)];
        TestSession t;
        t.session.UseHeliumForAllDetGas = true;
        EXPECT_NEAR(HeliumCorrected(t.session, gas, c.reading), c.stored, 1e-9) << c.kind << "/" << c.slot;
        t.session.UseHeliumForAllDetGas = false;
        EXPECT_EQ(HeliumCorrected(t.session, gas, c.reading), c.reading);
    }
}

TEST(HeliumOption, AHydrogenCalibrationStoresTwiceWhatTheMeterReads) {
    // Indexed by the bool: [0] without helium, [1] with it.
    std::array<float, 7> measured[2];
    for (const bool helium : {false, true}) {
        DetectorBench b(DetectorOf("FID", "US1232030003"));
        b.session.UseHeliumForAllDetGas = helium;
        DetectorRun run = b.Run();
        CalibrateGasChannel(run, b.Gas(1));
        measured[helium] = b.book->MeasuredValues;
    }
    // Only the first 6 of the 7 measured values are compared.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(measured[1][k], 2 * measured[0][k], 0.05) << k;
}

TEST(SetpointCheck, MoreThanThreeMillilitresOffIsNotReached) {
    // A 3 mL tolerance around 30: 27.1 and 33 count as reached, 26.9 and 33.1 do not.
    EXPECT_TRUE(SetpointReached(27.1, 30, 3));
    EXPECT_TRUE(SetpointReached(33, 30, 3));
    EXPECT_FALSE(SetpointReached(26.9, 30, 3));
    EXPECT_FALSE(SetpointReached(33.1, 30, 3));
}

TEST(BackPosition, AGdiCalibrationUploadsBothTablesToTheBackGdi) {
    DetectorBench b(DetectorOf("GDI", "US1248030013", "back detector"));
    DetectorRun run = b.Run();
    ASSERT_EQ(CalibrateGasChannel(run, b.Gas(1)), 0) << b.session.StatusText;
    constexpr int kFrontGdi = 0x0E;
    constexpr int kTableWrite = 0x18;
    // The back GDI answers at one address above the front one; all 32 table writes go there and
    // none to the front address.
    EXPECT_EQ(b.link->Count(kFrontGdi + 1, 0x20, kTableWrite), 32);  // the linear table, then the fitted one
    EXPECT_EQ(b.link->Count(kFrontGdi, 0x20, kTableWrite), 0);
}

}  // namespace
}  // namespace benchcal::testing
