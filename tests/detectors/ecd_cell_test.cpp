// The ECD cell's calibration and validation on the virtual clock: against
// the virtual bench's ECD and current source, and against a module whose
// command states the test chooses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bench/fake_serial.h"
#include "bench_session.h"
#include "sent_frames.h"
#include "detector_peers.h"
#include "detectors/detector_commands.h"
#include "detectors/detector_report_request.h"
#include "detectors/ecd_cell.h"
#include "procedures/report_sink.h"
#include "protocol/command_template.h"
#include "support/bench_ports.h"
#include "workbook/gas_tables.h"

namespace benchcal::testing {
namespace {

namespace dk = detector_kind;

// Exercises the ECD cell procedures on the virtual clock: CalibrateEcdCell, ValidateEcdCell, the
// current search SearchCellCurrent and the single command runner RunCalibrationCommand. CellBench
// turns factory meters and the jig ports on. Its Run() bundles the session, instrument, ports,
// workbook and ECD command set for the back position. The procedures fill CellBench::record, which
// ReportPasses turns into a report. The last test drops the bench and sets the module's status
// register directly, so each command state can be chosen.
constexpr int kBack = 1;
// StatusText is compared with this text exactly, so its wording must match the procedures' message
// character for character.
constexpr char kCellNotFound[] = "Error, the ECD Cell frequency is out of expected values, can't find adequate current";

// An ECD in the back position with its cell and the jig's instruments.
std::string CellBenchJson(const std::string& cell, const std::string& faults = "{}") {
    // An empty `cell` leaves out the "cell" key altogether, and `faults` defaults to an empty
    // object, so CellBenchJson("") gives a plain ECD with no faults.
    return R"({"name": "cell bench", "seed": 8, "modules": [{"position": "back detector", "kind": "ECD",
      "serial": "US1233040004")" +
           (cell.empty() ? "" : R"(, "cell": )" + cell) + "}], " + BenchInstruments() + R"(, "faults": )" + faults +
           "}";
}

// The cell worked on with factory meters: the source and jig are there.
struct CellBench : BenchSession {
    // The workbook is created from the session only after factory meters and jig ports have been
    // set on it.
    explicit CellBench(const std::string& json = "") : BenchSession(json) {
        session.UseFactoryMeters = true;
        UseJigPorts(true);
        book = std::make_unique<workbook::frmExcelGasTables>(session);
    }
    ProcedureRun Run() { return {session, *gc, *ports, *book, *DetectorCommandSet(dk::kEcd), kBack}; }
    // The virtual current source's output flag: every test checks that it is off once a procedure
    // ends, whether it passed or failed.
    bool SourceOn() { return bench->GetBench().Source().output; }
    // Writes of the module's reference current, one at the start of each attempt.
    int Attempts() const { return link->Count(AddressForSide(DetectorCommandSet(dk::kEcd)->Address(), kBack), 0x38, 0x02); }

    // The record the procedures fill and ReportPasses reads; tests reset it with `= {}` between
    // procedures.
    std::unique_ptr<workbook::frmExcelGasTables> book;
    workbook::DetectorReportRecord record;
};

// The ECD report of a record: whether every cell point is within its limit.
bool ReportPasses(CellBench& b) {
    // The serial matches the module's serial in CellBenchJson.
    b.record.SerialNumber = "US1233040004";
    ReportFile file(b.session);
    // Delivery must succeed; pass or fail is read from the written file, not from Deliver's
    // result.
    EXPECT_EQ(file.Deliver(DetectorReportRequest(b.session, dk::kEcd, b.record, true)), 0);
    return file.Passed();
}

TEST(EcdCell, TheCalibrationCorrectsTheSignalSoThatTheValidationPasses) {
    CellBench b;
    ProcedureRun run = b.Run();
    ASSERT_EQ(ValidateEcdCell(run, b.record), 0) << b.session.StatusText;
    EXPECT_TRUE(b.record.AdValid);
    EXPECT_FALSE(ReportPasses(b)) << "the converter's own errors before its calibration";

    // Cleared so that the results of the first validation cannot satisfy the checks after
    // calibration.
    b.record = {};
    ASSERT_EQ(CalibrateEcdCell(run, b.record), 0) << b.session.StatusText;
    EXPECT_TRUE(b.record.AdValid);
    EXPECT_FALSE(b.SourceOn());

    b.record = {};
    ASSERT_EQ(ValidateEcdCell(run, b.record), 0) << b.session.StatusText;
    EXPECT_FALSE(b.SourceOn());
    // Ad is indexed from 1, so point p uses targets[p - 1]. For example, point 4 must expect a
    // frequency strictly between 248000 and 252000, within the 2000 window.
    const double targets[] = {3000, 40000, 100000, 250000, 500000, 750000, 1000000};
    const double starts[] = {500, 496, 490, 475, 450, 425, 400};
    const auto& ad = b.record.Ad;
    for (int p = 1; p <= 7; ++p) {
        SCOPED_TRACE(p);
        const double window = p == 1 ? 1000 : 2000;
        EXPECT_GT(ad.ExpectedFrequency[p], targets[p - 1] - window);
        EXPECT_LT(ad.ExpectedFrequency[p], targets[p - 1] + window);
        EXPECT_NEAR(ad.Set[p], starts[p - 1], 5) << "the current found";
        // Level is compared in thousands of the expected frequency. At point 1, with a limit of
        // 500 and an expected frequency of 3000, Level must lie between 2.5 and 3.5.
        EXPECT_LE(std::fabs(ad.ExpectedFrequency[p] - ad.Level[p] * 1000), ad.Limit[p]);
    }
    // Only the end points' limits are fixed here: 500 at the first point and 15000 at the last.
    EXPECT_EQ(ad.Limit[1], 500);
    EXPECT_EQ(ad.Limit[7], 15000);
    EXPECT_TRUE(ReportPasses(b));
}

TEST(EcdCell, ADeadCellIsNeverFound) {
    CellBench b(CellBenchJson("", R"({"deadEcdCells": ["back detector"]})"));
    ProcedureRun run = b.Run();
    EXPECT_EQ(CalibrateEcdCell(run, b.record), -1);
    EXPECT_EQ(b.session.StatusText, kCellNotFound);
    EXPECT_FALSE(b.record.AdValid);
    EXPECT_FALSE(b.SourceOn());
    // Attempts counts writes of the reference current, so a count of 1 means no second attempt.
    EXPECT_EQ(b.Attempts(), 1) << "a search that fails is not tried again";

    // Set beforehand to show that a failed validation clears AdValid rather than leaving it.
    b.record.AdValid = true;  // left by an earlier procedure
    b.session.StatusText.clear();
    EXPECT_EQ(ValidateEcdCell(run, b.record), -1);
    EXPECT_EQ(b.session.StatusText, kCellNotFound);
    EXPECT_FALSE(b.record.AdValid);
    EXPECT_FALSE(b.SourceOn());
}

// Cells of known frequency against current (each picoampere less raises it
// by the slope): where the search settles tells how it moved the current.
TEST(EcdCell, TheSearchMovesTheCurrentByItsDistanceFromTheWindow) {
    // The move is the distance from the window's centre divided by 10000. Case 1: the centre is
    // 2750, (5000 - 2750) / 10000 = 0.225, giving 500.225. Case 2: 1200 is below the window, so
    // the current drops 1 pA and the frequency rises by the slope to 11200; (11200 - 2750) / 10000
    // = 0.845, giving 499.845. Case 3: (1800 - 1300) / 10000 = 0.05, plus 0.5, giving 500.55. Case
    // 4: 26450 lies inside 26000-26600, so the current stays at 500.
    const struct {
        const char* what;
        const char* cell;
        double low, high;
        double found;  // pA, from 500
        const char* range;
    } cases[] = {
        {"5000 Hz raises by a ten-thousandth of 2250 Hz", R"("standingFrequency": 5000, "slope": 10000)", 1500, 4000,
         500.225, "1500-4000 "},
        {"1200 Hz lowers by 1 pA, then 11200 Hz raises by 0.845 pA", R"("standingFrequency": 1200, "slope": 10000)",
         1500, 4000, 499.845, "1500-4000 "},
        {"a raise below 0.1 pA gets 0.5 pA more", R"("standingFrequency": 1800, "slope": 1000)", 1000, 1600, 500.55,
         "1000-1600 "},
        {"a narrow window is widened to 600 Hz", R"("standingFrequency": 26450, "slope": 10000)", 26000, 26300, 500,
         "26000-26600 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No noise and a balance current of 500 keep the cell's frequency exact, which is why
        // `found` is checked to 1e-9.
        CellBench b(CellBenchJson(std::string(R"({"balanceCurrent": 500, "noise": 0, "timeConstant": 0.5, )") +
                                  c.cell + "}"));
        ProcedureRun run = b.Run();
        ASSERT_EQ(WriteRefCurrOnce(*b.gc, kBack, 0.5), 0);
        double current = 500;
        ASSERT_EQ(SearchCellCurrent(run, c.low, c.high, current), 0) << b.session.StatusText;
        EXPECT_NEAR(current, c.found, 1e-9);
        // rfind(..., 0) == 0 tests for a prefix: the status must begin with the message naming the
        // range actually used, widened where it was widened.
        EXPECT_EQ(b.session.StatusText.rfind(std::string("Waiting Cell frequency to be in range (") + c.range + "):",
                                              0),
                  0u)
            << b.session.StatusText;
    }
}

// Both cases make four attempts. With three failures the fourth attempt succeeds; with four it
// fails and no fifth is tried.
TEST(EcdCell, ACommandFailingThreeTimesIsTriedAFourthAndNoMore) {
    for (int failures : {3, 4}) {
        SCOPED_TRACE(failures);
        CellBench b;
        // Command 6 starts each attempt's sequence: the module misses it in
        // the first attempts.
        b.link->SetDrop([&b, failures](const SentCommand& c) {
            // Attempts() is read when the command is sent, so command 06 is dropped in attempts 1
            // to `failures` and passes afterwards.
            return c.group == 0x38 && c.type == 0x26 && c.data == "06" && b.Attempts() <= failures;
        });
        ProcedureRun run = b.Run();
        const int result = CalibrateEcdCell(run, b.record);
        EXPECT_EQ(b.Attempts(), 4);
        EXPECT_FALSE(b.SourceOn());
        if (failures == 3) {
            EXPECT_EQ(result, 0) << b.session.StatusText;
            EXPECT_TRUE(b.record.AdValid);
        } else {
            EXPECT_EQ(result, -1);
            // Compared exactly, spelling included.
            EXPECT_EQ(b.session.StatusText,
                      "Error, while sending A/D-V/F calibration commands, can't complte the required command");
            EXPECT_FALSE(b.record.AdValid);
        }
    }
}

TEST(EcdCell, EscapeEndsTheCalibrationWithTheSourceOff) {
    CellBench b;
    // Escape is pressed partway through the first attempt on the virtual clock.
    const auto escape = b.clock.StartTimer(40000, [&b] { b.session.EscPressed = true; });
    ProcedureRun run = b.Run();
    EXPECT_EQ(CalibrateEcdCell(run, b.record), -1);
    EXPECT_EQ(b.Attempts(), 1);
    EXPECT_FALSE(b.SourceOn());
    EXPECT_FALSE(b.record.AdValid);
    // Ending by escape puts no "Error" text in the status.
    EXPECT_EQ(b.session.StatusText.find("Error"), std::string::npos) << b.session.StatusText;
}

TEST(EcdCell, WithoutFactoryMetersNothingIsDoneAndTheRecordStays) {
    CellBench b;
    b.session.UseFactoryMeters = false;
    b.record.AdValid = true;
    b.record.Ad.Level[3] = 99;
    // The sent list is emptied first, so the emptiness check at the end covers only these two
    // calls.
    b.link->ClearSent();
    ProcedureRun run = b.Run();
    EXPECT_EQ(CalibrateEcdCell(run, b.record), 0);
    EXPECT_EQ(ValidateEcdCell(run, b.record), 0);
    EXPECT_TRUE(b.link->Sent().empty());
    EXPECT_TRUE(b.record.AdValid);
    EXPECT_EQ(b.record.Ad.Level[3], 99);
}

// A module whose command status is what each case says.
TEST(EcdCell, CommandStatesAsTheModuleReportsThem) {
    // Examples from the cases: command 6 succeeds on states 0 and 2 but fails on 4, while command
    // 7 accepts 4. Command 9 is written as "07". A status from command 3 counts as state 1 and
    // times out like "0601".
    const struct {
        int command;
        const char* status;  // digits of the status read; nullptr: no answer
        bool writeAnswered;
        int result;
        int state;
        const char* text;  // StatusText after a failure
    } cases[] = {
        {6, "0600", true, 0, 0, ""},
        {6, "0602", true, 0, 2, ""},
        {6, "0604", true, -1, 4, "Error executing ECD calibration command: 6 returned error code 4"},
        {1, "0103", true, -1, 3, "Error executing ECD calibration command: 1 returned error code 3"},
        {7, "0704", true, 0, 4, ""},
        {9, "0705", true, 0, 5, ""},  // clamped to 7
        {6, "0601", true, -1, 1, "Timeout waiting ECD calibration command, command can't be completed Returned: 601"},
        {6, nullptr, true, -1, 0, "Error communicating with the instrument."},
        // Command 3's status left over is no completion of command 6.
        {6, "0302", true, -1, 1, "Timeout waiting ECD calibration command, command can't be completed Returned: 302"},
        {6, "0602", false, -1, 0,
         "Error, while sending A/D-V/F calibration commands, can't complte the required command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + (c.status ? c.status : "silent"));
        DetectorPeers peers;
        FakeModule& ecd = *peers.s.peer.At(DetectorCommandSet(dk::kEcd)->Address());
        ecd.PairWrite(0x38, 0x26, 0x27);  // the command is kept apart from its status
        if (c.status != nullptr)
            ecd.Set(0x38, 0x25, c.status);
        else
            ecd.Silence(0x38, 0x25);
        if (!c.writeAnswered) {
            // Writes to 0x38/0x26 get an empty answer; every other frame is answered by the fake
            // peer.
            peers.s.link.Respond([&peers](const std::string& sent) {
                const std::optional<SentCommand> frame = ParseSentFrame(sent);
                return frame && frame->group == 0x38 && frame->type == 0x26 ? std::string() : peers.s.peer.Answer(sent);
            });
        }
        FakeBench serial(peers.s.clock);
        MeterPorts ports(serial);
        workbook::frmExcelGasTables book(peers.s.session);
        // The position here is 0, not kBack as on the bench.
        ProcedureRun run{peers.s.session, peers.s.gc, ports, book, *DetectorCommandSet(dk::kEcd), 0};
        const double start = peers.s.clock.SecondsOfDay();
        int state = 0;
        EXPECT_EQ(RunCalibrationCommand(run, c.command, state), c.result);
        EXPECT_EQ(state, c.state);
        if (c.result != 0) {
            EXPECT_EQ(peers.s.session.StatusText, c.text);
        }
        if (c.writeAnswered) {
            EXPECT_EQ(ecd.Get(0x38, 0x27), c.command > 7 ? "07" : "0" + std::to_string(c.command));
        }
        // Only the two timeout cases wait the command's full time, about 120 s of virtual clock.
        if (c.status != nullptr && (std::string(c.status) == "0601" || std::string(c.status) == "0302")) {
            EXPECT_NEAR(peers.s.clock.SecondsOfDay() - start, 120, 1) << "the command's time";
        }
    }
}

}  // namespace
}  // namespace benchcal::testing
