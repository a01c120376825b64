// The auxiliary modules end to end on the virtual bench and the virtual
// clock: a pressure module calibrated with every task then validated, a
// temperature module and the analog output interface validated; the
// reports pass and the files read back with an independent reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "aux_bench.h"
#include "auxiliary/CalibValid_AOI.h"
#include "auxiliary/CalibValid_ExtP.h"
#include "auxiliary/CalibValid_ExtT.h"
#include "auxiliary/ExtTempFunctions.h"
#include "auxiliary/GCAOIGlb.h"
#include "auxiliary/aux_catalogue.h"
#include "procedures/run_record.h"
#include "workbook/xls_readback.h"

namespace benchcal::testing {
namespace {

// The value goes through QVariant to text, so a number compares as its string.
QString Cell(const ReadBack& book, const QString& sheet, const QString& cell) {
    return book.cell(sheet, cell)["value"].toVariant().toString();
}

// A missing or non-numeric value gives 0.
double Number(const ReadBack& book, const QString& sheet, const QString& cell) {
    return book.cell(sheet, cell)["value"].toDouble();
}

// A failed read marks the test failed but still returns the book, so each later lookup fails on
// its own.
ReadBack ReadBackFile(const std::string& path) {
    const ReadBack book = ReadBackXls(QString::fromStdString(path));
    EXPECT_TRUE(book.ok) << book.error.toStdString();
    return book;
}

// Only the boxes visible for the pressure procedure are ticked; hidden ones are cleared.
void TickEveryTask(Session& s) {
    const TaskBoxes boxes = TaskBoxesForAuxPressure();
    for (int i = 0; i < kTaskBoxes; ++i)
        s.TaskSelection[static_cast<std::size_t>(i)] = boxes[static_cast<std::size_t>(i)].visible;
}

TEST(AuxPressureEndToEnd, CalibratedWithEveryTaskThenValidated) {
    AuxBench b;
    TickEveryTask(b.session);
    // Two Ok answers: one for the introduction with its picture, one for the calibration message.
    b.op.Answer(Reply::Ok).Answer(Reply::Ok);
    AuxPressureRun calibrate = b.Pressure(0);
    RunFigures figures;
    // figures collects each channel's fit and table for the checks below.
    calibrate.figures = &figures;
    CalibrateAuxPressure(calibrate);
    ASSERT_EQ(b.session.StatusText, "Finished.");
    ASSERT_GE(b.op.History().size(), 2u);
    EXPECT_EQ(b.op.History()[0].message.picture, "picAuxPressureCalibration");
    EXPECT_EQ(b.op.History()[0].message.title, "About Aux Pressure calibretion");
    EXPECT_EQ(b.op.History()[1].message.title, "Ext Pressure calibration");
    EXPECT_TRUE(b.report->Passed());

    // Each channel's sheet keeps what the meter read at that channel's
    // set-points: its own error (gain·s + offset + curvature·s²/1000).
    const ReadBack table = ReadBackFile(b.CalibrationPath(kPressureSerial));
    struct Error {
        double gain, offset, curvature;
    };
    // These are the errors AuxBenchJson gives the first pressure module's channels, and rows B10
    // to B15 hold the six set-points. At 250, channel 3 expects 1.005·250 + 0.005·62500/1000 =
    // 251.5625. The 0.15 tolerance covers the 0.05 noise.
    const Error errors[] = {{1.012, 0.5, 0}, {0.99, -0.3, 0}, {1.005, 0, 0.005}};
    const double setpoints[] = {50, 75, 100, 150, 200, 250};
    for (int c = 0; c < 3; ++c) {
        const QString sheet = QString::fromStdString(AuxPressureChannelSheet(c));
        ASSERT_FALSE(table.sheet(sheet).isEmpty()) << sheet.toStdString();
        // The results history keeps each channel's fit and table apart.
        EXPECT_GE(figures.Json()["cf"].toObject()[sheet].toDouble(), 0.999) << sheet.toStdString();
        EXPECT_GT(figures.Json()["tables"].toObject()[sheet].toArray().size(), 0) << sheet.toStdString();
        const Error& e = errors[c];
        for (int k = 0; k < 6; ++k) {
            const double s = setpoints[k];
            EXPECT_NEAR(Number(table, sheet, QStringLiteral("B%1").arg(10 + k)),
                        e.gain * s + e.offset + e.curvature * s * s / 1000, 0.15)
                << sheet.toStdString() << " point " << k;
        }
    }
    EXPECT_FALSE(table.sheet("Aux-P").isEmpty());

    b.op.Answer(Reply::Ok);
    AuxPressureRun validate = b.Pressure(0, true);
    ValidateAuxPressure(validate);
    ASSERT_EQ(b.session.StatusText, "Finished.");
    EXPECT_TRUE(b.report->Passed());
    EXPECT_TRUE(b.pressureRecord.Done);
    // Validation must leave six points per channel, with the module within 0.6 of the meter.
    for (const auto& channel : b.pressureRecord.Channels) {
        ASSERT_EQ(channel.Points, 6);
        for (int k = 0; k < channel.Points; ++k) {
            EXPECT_NEAR(channel.Module[k], channel.Meter[k], 0.6) << "the calibration holds";
            EXPECT_EQ(channel.Set[k], static_cast<float>(setpoints[k] * 2)) << "the set-point factor";
        }
    }
    const ReadBack report = ReadBackFile(b.ReportPath(kPressureSerial));
    const QString sheet = report.book["sheets"].toArray()[0].toObject()["name"].toString();
    EXPECT_EQ(Cell(report, sheet, "C42"), "--- Passed ---");
    EXPECT_EQ(Cell(report, sheet, "C5"), "Auxiliary Pressure Module - Validation ONLY report");
    EXPECT_EQ(Cell(report, sheet, "C9"), kPressureSerial);
    // 500 is channel 3's sixth set-point, 250, times the factor 2.
    EXPECT_NEAR(Number(report, sheet, "B38"), 500, 1e-9) << "channel 3, point 6";
}

TEST(AuxTemperatureEndToEnd, SecondModuleValidatedAndLeftAtNinety) {
    AuxBench b;
    b.op.Answer(Reply::Ok);
    // Index 1 is the second temperature module. Validation must leave both of its channels
    // switched on at 90.
    AuxTemperatureRun run = b.Temperature(1);
    ValidateAuxTemperature(run);
    ASSERT_EQ(b.session.StatusText, "Finished.");
    EXPECT_TRUE(b.report->Passed());
    for (int channel = 0; channel < 2; ++channel) {
        float setpoint = 0;
        float on = 0;
        ASSERT_EQ(AuxTemperatureCommands().Read(*b.gc, ChannelOp::ReadSetpoint, 1, channel, setpoint), 0);
        ASSERT_EQ(AuxTemperatureCommands().Read(*b.gc, ChannelOp::ReadOnState, 1, channel, on), 0);
        EXPECT_EQ(setpoint, 90.0f);
        EXPECT_EQ(on, 1.0f);
    }
    const ReadBack report = ReadBackFile(b.ReportPath(kTemperature2Serial));
    const QString sheet = report.book["sheets"].toArray()[0].toObject()["name"].toString();
    EXPECT_EQ(Cell(report, sheet, "C16"), "--- Passed ---");
    EXPECT_EQ(Cell(report, sheet, "J16"), "1.00.76");
    EXPECT_EQ(Cell(report, sheet, "F16"), "Tot. time:");
    EXPECT_EQ(Cell(report, sheet, "C9"), kTemperature2Serial);
}

// name labels the instance; factory selects the jig's factory meters.
struct AoiCase {
    const char* name;
    bool factory;
};
void PrintTo(const AoiCase& c, std::ostream* os) { *os << c.name; }

class AoiEndToEnd : public ::testing::TestWithParam<AoiCase> {};

TEST_P(AoiEndToEnd, ValidatedWithTheRelayTestOnlyOnTheJig) {
    const AoiCase& c = GetParam();
    AuxSetup setup;
    // The voltmeter reads with 0.002 of noise.
    setup.pressureMeter = R"("upper": "voltage", "noise": 0.002)";
    AuxBench b(setup, c.factory);
    b.op.Answer(Reply::Ok);
    // Without the jig the operator reads each output on a meter of his own.
    if (!c.factory)
        for (int channel = 0; channel < 4; ++channel)
            for (const char* volts : {"0.5", "1", "2", "2.5", "5", "10"})
                b.op.Type(volts);
    AoiRun run = b.Aoi();
    ValidateAoi(run);
    ASSERT_EQ(b.session.StatusText, "Finished.");
    EXPECT_TRUE(b.op.ScriptDone());
    // After validation the relay must be off.
    float relay = -1;
    ASSERT_EQ(ReadStartOut(*b.gc, relay), 0);
    EXPECT_EQ(relay, 0.0f);
    const ReadBack report = ReadBackFile(b.ReportPath(kAoiSerial));
    const QString sheet = report.book["sheets"].toArray()[0].toObject()["name"].toString();
    EXPECT_EQ(Cell(report, sheet, "C16"), "--- Passed ---");
    // D14 and E14 are filled only when factory meters are used.
    EXPECT_EQ(Cell(report, sheet, "D14").isEmpty(), !c.factory);
    EXPECT_EQ(Cell(report, sheet, "E14").isEmpty(), !c.factory);
}

// Instances are named Factory and Field after each case.
INSTANTIATE_TEST_SUITE_P(Meters, AoiEndToEnd, ::testing::Values(AoiCase{"Factory", true}, AoiCase{"Field", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace benchcal::testing
