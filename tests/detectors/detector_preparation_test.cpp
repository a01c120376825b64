// What the Calibrate entry writes before its tasks: the FID's PID
// parameters from their file in a factory installation, the GDI's channel
// and converter settings; and the NPD air channel's own parameter before
// its calibration.
#include <gtest/gtest.h>

#include "core/config.h"
#include "detector_bench.h"
#include "detectors/detector_entries.h"
#include "detectors/gas_calibration.h"

namespace benchcal::testing {
namespace {

using C = DetectorChannel;

// Starts the value at -1, so a read that fails and leaves it untouched shows as -1 rather than a
// plausible reading; the EXPECT records the failure but the value is still returned.
float Read(DetectorBench& b, ChannelOp op, C channel) {
    float value = -1;
    EXPECT_EQ(DetectorRead(*b.gc, b.kind, op, channel, b.side, value), 0);
    return value;
}

// Clears every task and selects only temperature verification, so the Calibrate entry's
// preparation writes run ahead of one short task; the run must end with "Finished.".
void CalibrateTemperatureOnly(DetectorBench& b) {
    b.session.TaskSelection.fill(false);
    b.session.TaskSelection[detector_task::kVerifyTemperature] = true;
    DetectorRun run = b.Run();
    CalibrateDetector(run);
    EXPECT_EQ(b.session.StatusText, "Finished.");
}

TEST(Preparation, AFactoryInstallationWritesTheFidPidParametersFromTheirFile) {
    // Runs once outside and once inside factory mode from a fresh bench each time, so only
    // FactoryMode decides whether the file's parameters are written.
    for (const bool factory : {false, true}) {
        DetectorBench b(DetectorOf("FID", "US1232030003"));
        b.session.FactoryMode = factory;
        ASSERT_TRUE(WriteFidPropParams(b.session, 45000, 120000));  // the second is out of range: 32000
        const float before = Read(b, ChannelOp::ReadPidProportional, C::Gas2);
        CalibrateTemperatureOnly(b);
        // Outside factory mode the Gas2 proportional must read exactly what it read before the
        // run, so nothing was written to it.
        if (!factory) {
            EXPECT_EQ(Read(b, ChannelOp::ReadPidProportional, C::Gas2), before);
            continue;
        }
        // In factory mode the three gas channels read 45000, 200000 and 32000 afterwards.
        EXPECT_EQ(Read(b, ChannelOp::ReadPidProportional, C::Gas1), 45000);
        EXPECT_EQ(Read(b, ChannelOp::ReadPidProportional, C::Gas2), 200000);
        EXPECT_EQ(Read(b, ChannelOp::ReadPidProportional, C::Gas3), 32000);
    }
}

TEST(Preparation, TheGdiTakesItsChannelAndConverterSettings) {
    DetectorBench b(DetectorOf("GDI", "US1248030013"));
    // Writes input range 2 before the run, so the 0 read at the end shows that the preparation
    // wrote it back.
    ASSERT_EQ(WriteInputRange(*b.gc, b.side, 2), 0);
    CalibrateTemperatureOnly(b);
    for (const C gas : {C::Gas1, C::Gas2, C::Gas3}) {
        EXPECT_EQ(Read(b, ChannelOp::ReadParamC, gas), 50);
        EXPECT_EQ(Read(b, ChannelOp::ReadParamD, gas), 0);
    }
    EXPECT_EQ(Read(b, ChannelOp::ReadSetpoint, C::TemperatureParam), 400);
    EXPECT_EQ(Read(b, ChannelOp::ReadSetpoint, C::InputRange), 0);
}

// Calls CalibrateGasChannel on gas 2 directly, without the Calibrate entry, so the 400000 read
// afterwards comes from the channel calibration's own step.
TEST(Preparation, TheNpdAirChannelTakesItsPidParameterBeforeItsCalibration) {
    DetectorBench b(DetectorOf("NPD", "US1242030011"));
    DetectorRun run = b.Run();
    ASSERT_EQ(CalibrateGasChannel(run, b.Gas(2)), 0) << b.session.StatusText;
    EXPECT_EQ(Read(b, ChannelOp::ReadPidProportional, C::Gas2), 400000);
}

}  // namespace
}  // namespace benchcal::testing
