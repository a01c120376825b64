// The detector heater on the virtual bench: the regulation check, a heater
// that does not regulate or cannot be switched on, and the offset
// calibration against typed reference temperatures.
#include <gtest/gtest.h>

#include "core/services.h"
#include "detector_bench.h"
#include "detectors/detector_temperature.h"

namespace benchcal::testing {
namespace {

float HeaterValue(DetectorBench& b, ChannelOp op) {
    float value = 0;
    EXPECT_EQ(DetectorRead(*b.gc, b.kind, op, DetectorChannel::Heater, b.side, value), 0);
    return value;
}

TEST(TemperatureControl, EachKindRegulatesAndIsLeftAtNinetyDegrees) {
    for (const DetectorSetup& setup : {DetectorOf("FID", "US1232030003"), DetectorOf("NPD", "US1242030011"),
                                       DetectorOf("GDI", "US1248030013", "back detector")}) {
        DetectorBench b(setup);
        DetectorRun run = b.Run();
        EXPECT_EQ(CheckTemperatureControl(run), 0) << setup.kind << ": " << b.session.StatusText;
        EXPECT_FLOAT_EQ(HeaterValue(b, ChannelOp::ReadSetpoint), 90) << setup.kind;
        EXPECT_EQ(HeaterValue(b, ChannelOp::ReadOnState), 1) << setup.kind;
    }
}

TEST(TemperatureControl, AHeaterThatStaysColdFailsWithItsKindAndSide) {
    DetectorSetup setup = DetectorOf("NPD", "US1242030011", "back detector");
    setup.module["heater"] = R"({"timeConstant": 3600})";
    DetectorBench b(setup);
    DetectorRun run = b.Run();
    EXPECT_EQ(CheckTemperatureControl(run), -1);
    EXPECT_EQ(b.session.StatusText, "The temperature control of NPD Back Det is not regulating.");
}

TEST(TemperatureControl, AGdiWhoseHeaterWillNotSwitchOnHasNone) {
    DetectorBench b(DetectorOf("GDI", "US1248030013"));
    b.link->SetDrop([](const SentCommand& sent) { return sent.group == 0x18 && sent.type == 0x04; });
    DetectorRun run = b.Run();
    EXPECT_EQ(CheckTemperatureControl(run), -1);
    EXPECT_EQ(b.session.StatusText, "The GDI is missing the heater and PT100");
}

TEST(TemperatureControl, WithFactoryMetersTheFlowMeterMustAnswerFirst) {
    DetectorSetup setup = DetectorOf("FID", "US1232030003");
    setup.flowMeter = R"("silentAfter": 0)";
    DetectorBench b(setup);
    DetectorRun run = b.Run();
    EXPECT_EQ(CheckTemperatureControl(run), -1);
    EXPECT_EQ(b.session.StatusText, ErrorStatusText(3));
}

TEST(TemperatureOffset, WritesTheDifferenceUntilTheMeterAgrees) {
    DetectorBench b(DetectorOf("FID", "US1232030003"));
    // The bench's sensor reads 1.3 °C high and 0.3 % steep: at 250 °C on
    // the module the heater is at (250 - 1.3) / 1.003.
    b.op.Type("250").Type("247.96").Type("250.0");
    DetectorRun run = b.Run();
    CalibrateTemperatureOffset(run);
    EXPECT_EQ(b.session.StatusText, "Finished.");
    EXPECT_NEAR(HeaterValue(b, ChannelOp::ReadHeaterOffset), -2.0, 0.15);
    EXPECT_NEAR(*b.bench->GetBench().LinerTemperature(), 250, 0.3);
}

}  // namespace
}  // namespace benchcal::testing
