// The detector heater on the virtual bench: the regulation check, a heater
// that does not regulate or cannot be switched on, and the offset
// calibration against typed reference temperatures.
#include <gtest/gtest.h>

#include <regex>

#include "core/services.h"
#include "detector_bench.h"
#include "detectors/detector_temperature.h"
#include "procedures/heater_steps.h"
#include "procedures/table_swap.h"

namespace benchcal::testing {
namespace {

float HeaterValue(DetectorBench& b, ChannelOp op, DetectorChannel zone = DetectorChannel::Heater) {
    float value = 0;
    EXPECT_EQ(DetectorRead(*b.gc, b.kind, op, zone, b.side, value), 0);
    return value;
}

// Every status line shown while the module is asked something.
std::shared_ptr<std::vector<std::string>> StatusLines(DetectorBench& b) {
    auto lines = std::make_shared<std::vector<std::string>>();
    b.link->SetObserver([&b, lines](const SentCommand&) {
        if (lines->empty() || lines->back() != b.session.StatusText) lines->push_back(b.session.StatusText);
    });
    return lines;
}

bool AnyMatches(const std::vector<std::string>& lines, const std::string& pattern) {
    const std::regex re(pattern);
    for (const std::string& line : lines)
        if (std::regex_match(line, re)) return true;
    return false;
}

TEST(TemperatureControl, EachKindRegulatesAndIsLeftAtItsRestSetpoint) {
    const struct {
        DetectorSetup setup;
        float rest;
        const char* line;  // a status line of its wait
    } cases[] = {
        {DetectorOf("FID", "US1232030003"), 90, "Act\\. FID temp\\.: ?[0-9.]+\xBA" "C - ?[0-9]+ sec\\."},
        {DetectorOf("NPD", "US1242030011"), 90, "Act\\. NPD temp\\.:.*"},
        {DetectorOf("GDI", "US1248030013", "back detector"), 90, "Act\\. GDI temp\\.:.*"},
        {DetectorOf("ECD", "US1233040004"), 70, "Act\\. ECD temp\\.: [0-9]+(\\.[0-9]+)?\xBA" "C - ?[0-9]+ sec\\."},
        // The TCD's heater replies in whole degrees, shown with two decimals.
        {DetectorOf("TCD", "US1243040014"), 70, "Act\\. TCD temp\\.: ?[0-9]+\\.00 \xBA" "C - ?[0-9]+ sec\\."},
        {DetectorOf("PDD", "US1247040015", "back detector"), 90, "Act\\. PDD temp\\. \\(1\\):.*"},
        {DetectorOf("FPD", "US1245030012"), 90, "Act\\. FPD temp\\. \\(2\\):.*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup.kind);
        DetectorBench b(c.setup);
        DetectorRun run = b.Run();
        const auto lines = StatusLines(b);
        EXPECT_EQ(CheckTemperatureControl(run), 0) << b.session.StatusText;
        EXPECT_FLOAT_EQ(HeaterValue(b, ChannelOp::ReadSetpoint), c.rest);
        EXPECT_EQ(HeaterValue(b, ChannelOp::ReadOnState), 1);
        EXPECT_TRUE(AnyMatches(*lines, c.line)) << c.line;
    }
}

// The FPD checks zone 1 at 90 and 100 °C, then zone 2 with zone 1 back at
// 90 °C; both zones are left at 90 °C.
TEST(TemperatureControl, TheFpdChecksBothZonesInFourStages) {
    DetectorBench b(DetectorOf("FPD", "US1245030012"));
    DetectorRun run = b.Run();
    const auto lines = StatusLines(b);
    ASSERT_EQ(CheckTemperatureControl(run), 0) << b.session.StatusText;
    EXPECT_FLOAT_EQ(HeaterValue(b, ChannelOp::ReadSetpoint, DetectorChannel::HeaterZone2), 90);
    EXPECT_EQ(HeaterValue(b, ChannelOp::ReadOnState, DetectorChannel::HeaterZone2), 1);
    std::vector<std::string> waits;
    for (const std::string& line : *lines)
        if (line.rfind("Waiting", 0) == 0 && (waits.empty() || waits.back() != line)) waits.push_back(line);
    EXPECT_EQ(waits, (std::vector<std::string>{"Waiting temperature (1) stability of the module.",
                                               "Waiting temperature stability of the module.",
                                               "Waiting temperature (2) stability of the module."}));
}

TEST(TemperatureControl, AColdZoneFailsWithItsNumberedText) {
    const struct {
        DetectorSetup setup;
        const char* heater;
        const char* text;
    } cases[] = {
        {DetectorOf("FPD", "US1245030012"), "heater2", "The temperature (2) control of FPD Front Det is not regulating."},
        {DetectorOf("PDD", "US1247040015", "back detector"), "heater",
         "The temperature (1) control of PDD Back Det is not regulating."},
        {DetectorOf("ECD", "US1233040004"), "heater", "The temperature control of ECD Front Det is not regulating."},
    };
    for (auto c : cases) {
        c.setup.module[c.heater] = R"({"timeConstant": 3600})";
        DetectorBench b(c.setup);
        DetectorRun run = b.Run();
        EXPECT_EQ(CheckTemperatureControl(run), -1);
        EXPECT_EQ(b.session.StatusText, c.text);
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

// The offset at ambient: the difference to a tenth, rounded down at the
// half (Int, not truncation: -6.5 tenths is -0.7).
TEST(TemperatureOffset, TheNextOffsetIsTheDifferenceToATenth) {
    const struct {
        double offset, external, module;
        bool done;
        double next;
    } cases[] = {
        {0, 24.6, 25.3, false, -0.7}, {0, 25.3, 24.6, false, 0.7}, {0.3, 25.9, 25.0, false, 1.2},
        {0, 25.5, 25.0, true, 0},     {0.4, 24.5, 25.0, true, 0.4},
    };
    for (const auto& c : cases) {
        const OffsetRound round = NextHeaterOffset(c.offset, c.external, c.module);
        EXPECT_EQ(round.done, c.done) << c.external << " " << c.module;
        EXPECT_NEAR(round.offset, c.next, 1e-9) << c.external << " " << c.module;
    }
}

// The ECD's offset is calibrated at 25 °C against the room's temperature,
// typed within 15 … 35 °C; the module's reading, taken again, must be
// within 5 °C of it.
TEST(TemperatureOffset, AtAmbientTheRoomsTemperatureIsTypedWithinTenDegrees) {
    DetectorBench b(DetectorOf("ECD", "US1233040004"));
    b.op.Type("35.5").Type("35");
    DetectorRun run = b.Run();
    CalibrateTemperatureOffset(run);
    EXPECT_EQ(b.session.StatusText, "The temperature control of ECD Front Det is not regulating or cool down too long.");
    ASSERT_FALSE(b.op.History().empty());
    const ValueRequest& asked = b.op.History().front().request;
    EXPECT_EQ(asked.caption, "Actual Ambient Temperature Read");
    EXPECT_EQ(asked.generalLabel, "Please enter the temperature you measure with external T meter in Ambient.");
    EXPECT_EQ(asked.min, 15);
    EXPECT_EQ(asked.max, 35);
    EXPECT_FALSE(b.op.MessageTexts().empty()) << "35.5 refused by the entry itself";
    EXPECT_TRUE(b.op.ScriptDone()) << "35 taken";
    EXPECT_FLOAT_EQ(HeaterValue(b, ChannelOp::ReadSetpoint), 25);
    EXPECT_FLOAT_EQ(HeaterValue(b, ChannelOp::ReadHeaterOffset), 0) << "the offset it had";
}

TEST(TemperatureOffset, AtAmbientTheDifferenceIsWrittenUntilTheRoomAgrees) {
    DetectorBench b(DetectorOf("ECD", "US1233040004", "back detector"));
    // The module holds its reading at 25 °C; the room reads 0.8 °C lower,
    // then within half a degree.
    b.op.Type("24.2").Type("24.9");
    DetectorRun run = b.Run();
    CalibrateTemperatureOffset(run);
    EXPECT_EQ(b.session.StatusText, "Finished.");
    EXPECT_TRUE(b.op.ScriptDone());
    EXPECT_NEAR(HeaterValue(b, ChannelOp::ReadHeaterOffset), -0.8, 0.15);
}

// The FPD's zone 2 follows only a zone 1 that finished.
TEST(TemperatureOffset, TheFpdsSecondZoneFollowsAFinishedFirst) {
    {
        DetectorBench b(DetectorOf("FPD", "US1245030012"));
        // Zone 1's sensor reads 1.15 °C high at a room of 25 °C (it cannot
        // cool below it); zone 2 regulates at 25 °C.
        b.op.Type("26.1").Type("25");
        DetectorRun run = b.Run();
        CalibrateTemperatureOffset(run);
        EXPECT_EQ(b.session.StatusText, "Finished.");
        EXPECT_TRUE(b.op.ScriptDone()) << "one entry a zone";
    }
    {
        DetectorBench b(DetectorOf("FPD", "US1245030012"));
        b.op.CancelEntry().Type("25");
        DetectorRun run = b.Run();
        CalibrateTemperatureOffset(run);
        EXPECT_EQ(b.session.StatusText, "Cancelled by the user");
        EXPECT_EQ(b.op.History().size(), 1u) << "zone 2 is not started";
    }
}

}  // namespace
}  // namespace benchcal::testing
