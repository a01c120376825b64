// The heater offset and PTV liner calibrations on the virtual bench: the
// offset found from typed reference temperatures, and the module's own
// settings put back when a calibration stops.
#include <gtest/gtest.h>

#include <cmath>

#include <QString>

#include "core/services.h"
#include "inlets/heater_offset.h"
#include "inlets/ptv_liner.h"
#include "procedure_bench.h"

namespace benchcal::testing {
namespace {

float HeaterOffset(ProcedureBench& b, InletFamily family) {
    float offset = 0;
    EXPECT_EQ(InletRead(*b.gc, family, ChannelOp::ReadHeaterOffset, InletChannel::Heater, b.side, offset), 0);
    return offset;
}

TEST(HeaterOffsetCalibration, WritesTheDifferenceUntilTheMeterAgrees) {
    ProcedureBench b(InletAt("front inlet", "SSL", "US1230010001"));
    // The bench's sensor reads 0.8 °C high and 0.4 % steep: at 250 °C on
    // the module the liner is at (250 - 0.8) / 1.004.
    b.op.Type("250").Type("248.21").Type("250.0");
    InletRun run = b.Run(inlet_kind::kSsl);
    CalibrateHeaterOffset(run);
    EXPECT_EQ(b.session.StatusText, "Finished.");
    EXPECT_NEAR(HeaterOffset(b, InletFamily::SslType), -1.8, 0.15);
    EXPECT_NEAR(*b.bench->GetBench().LinerTemperature(), 250, 0.3);
}

TEST(HeaterOffsetCalibration, CancelledPutsThePreviousOffsetBack) {
    ProcedureBench b(InletAt("front inlet", "SSL", "US1230010001"));
    ASSERT_EQ(InletWrite(*b.gc, InletFamily::SslType, ChannelOp::WriteHeaterOffset, InletChannel::Heater, 0, 0.7), 0);
    b.op.Type("250").Type("248.21").CancelEntry();
    InletRun run = b.Run(inlet_kind::kSsl);
    CalibrateHeaterOffset(run);
    EXPECT_EQ(b.session.StatusText, "Cancelled by the user");
    EXPECT_FLOAT_EQ(HeaterOffset(b, InletFamily::SslType), 0.7f);
}

TEST(PtvLinerCalibration, CorrectsTheSensorAgainstTheLiner) {
    ProcedureBench b(InletAt("back inlet", "PTV", "US1231020002"));
    b.op.Answer(Reply::Ok);
    InletRun run = b.Run(inlet_kind::kPtv);
    ASSERT_EQ(CalibratePtvLinerTemperature(run), 0) << b.session.StatusText;
    EXPECT_EQ(b.record.TemperatureCalibrationText.rfind("Passed - calibrated @ 70 (Ext. meter 7", 0), 0u)
        << b.record.TemperatureCalibrationText;
    float gain = 0;
    ASSERT_EQ(ReadSensorGain(*b.gc, b.side, gain), 0);
    // The bench's sensor is 0.4 % steep: the gain takes it back.
    EXPECT_NEAR(gain, 10000 / 1.004, 15);
}

TEST(PtvLinerCalibration, AFailedReferencePutsThePreviousSettingsBack) {
    InletSetup setup = InletAt("back inlet", "PTV", "US1231020002");
    setup.pressureMeter = R"("silentAfter": 1)";
    ProcedureBench b(setup);
    ASSERT_EQ(WriteSensorGain(*b.gc, b.side, 10100), 0);
    ASSERT_EQ(WriteSensorOffset(*b.gc, b.side, -1234), 0);
    b.op.Answer(Reply::Ok);
    InletRun run = b.Run(inlet_kind::kPtv);
    EXPECT_NE(CalibratePtvLinerTemperature(run), 0);
    EXPECT_EQ(b.session.StatusText, ErrorStatusText(4));
    float gain = 0, offset = 0;
    ASSERT_EQ(ReadSensorGain(*b.gc, b.side, gain), 0);
    ASSERT_EQ(ReadSensorOffset(*b.gc, b.side, offset), 0);
    EXPECT_EQ(gain, 10100);
    EXPECT_EQ(offset, -1234);
}

// The program's texts are single-byte, as the windows read them: a degree
// sign must show as "º", never as the "Âº" of a two-byte sequence.
TEST(TemperatureTexts, TheDegreeSignIsOneByteInEveryText) {
    ProcedureBench b(InletAt("back inlet", "PTV", "US1231020002"), false);
    std::vector<std::string> texts;
    const auto recorder =
        b.clock.StartTimer(500, [&] { texts.push_back(b.session.StatusText); });
    b.op.Type("250").Type("248.21").Type("250.0");
    InletRun offset = b.Run(inlet_kind::kPtv);
    CalibrateHeaterOffset(offset);
    texts.push_back(b.session.StatusText);
    for (const auto& asked : b.op.History())
        texts.insert(texts.end(), {asked.message.text, asked.request.inputLabel, asked.request.generalLabel});
    int withDegrees = 0;
    for (const std::string& text : texts) {
        const QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        EXPECT_FALSE(shown.contains(QChar(0x00C2))) << text;
        withDegrees += shown.contains(QStringLiteral("\u00BA" "C"));
    }
    EXPECT_GT(withDegrees, 2);
}

}  // namespace
}  // namespace benchcal::testing
