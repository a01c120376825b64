// The modules window's scan against the virtual bench: what each position
// shows and offers, the probing order, the retry budget, the serial-number
// prompts and the default tables after a first serial number.
#include <gtest/gtest.h>

#include <algorithm>

#include "bench_session.h"
#include "inlets/GCInjGlb.h"
#include "inlets/gas_table_source.h"
#include "protocol/module_serial.h"
#include "modules/modules_available.h"
#include "protocol/encoding.h"
#include "workbook/gas_tables.h"

namespace benchcal {
namespace {

using testing::BenchSession;
using testing::BenchWith;
using testing::SentCommand;

// Answers true to every Choose call without touching the boxes or ticks, so any task prompt raised
// during a scan goes ahead unattended.
struct AcceptAll : TaskChooser {
    bool Choose(const TaskBoxes&, TaskTicks&) override { return true; }
};

// Members are built in declaration order: book needs s.session and tables needs book, so s, book
// and tables must stay in this order; the window is made last, in the constructor body.
struct ScanOnBench {
    explicit ScanOnBench(const std::string& json) : s(json), book(s.session), tables(book) {
        // Registers a do-nothing procedure for each of the 5 families times 5 tasks, 25 pairs in
        // all, so a command started from the window does nothing on the bench.
        for (ModuleFamily family : {ModuleFamily::Detector, ModuleFamily::Inlet, ModuleFamily::AuxPressure,
                                    ModuleFamily::AuxTemperature, ModuleFamily::Aoi})
            for (ModuleTask task : {ModuleTask::Calibrate, ModuleTask::Validate, ModuleTask::Manual,
                                    ModuleTask::ShowAD, ModuleTask::TemperatureOffset})
                procedures.Add(family, task, [](const ModuleSelection&) {});
        // The later serial-number tests switch UseFactoryMeters back on before they call Scan.
        s.session.FactoryMode = true;
        s.session.UseFactoryMeters = false;
        // Records the session's RetryCount at the moment each command is sent, so a test can check
        // the value in force during the scan and not only the value left at the end.
        s.link->SetObserver([this](const SentCommand&) { retryCounts.push_back(s.session.RetryCount); });
        // Built after the procedures, chooser and tables are complete, since it is given all of
        // them.
        window = std::make_unique<ModulesAvailable>(s.session, *s.gc, procedures, chooser, tables);
    }
    BenchSession s;
    workbook::frmExcelGasTables book;
    WorkbookLinearTables tables;
    ModuleProcedures procedures;
    AcceptAll chooser;
    // One entry per sent command, in send order.
    std::vector<int> retryCounts;
    std::unique_ptr<ModulesAvailable> window;
};

// The five per-position commands checked in the enablement loop; the offset menus are checked on
// their own.
constexpr ModuleCommand kCommands[] = {ModuleCommand::Validate, ModuleCommand::Calibrate, ModuleCommand::EditSerial,
                                       ModuleCommand::Manual, ModuleCommand::ShowAD};

TEST(ScanOnTheVirtualBench, OnlyABackFpdAndAFrontPtv) {
    ScanOnBench b(BenchWith({{"back detector", "FPD", "712401111"}, {"front inlet", "PTV", "712301112"}}));
    b.window->Scan();
    const auto name = [&](ModulePosition p) { return b.window->State(p).name; };
    EXPECT_EQ(name(ModulePosition::FrontDet), "- Empty -");
    EXPECT_EQ(name(ModulePosition::BackDet), "FPD");
    EXPECT_EQ(name(ModulePosition::FrontInj), "PTV");
    EXPECT_EQ(name(ModulePosition::BackInj), "- Empty -");
    EXPECT_EQ(b.window->State(ModulePosition::BackDet).serial, "712401111");
    EXPECT_EQ(b.window->State(ModulePosition::FrontInj).serial, "712301112");

    // Checks every position against every command: all five are expected at BackDet, four at
    // FrontInj (every one except ShowAD), and none at the empty or hidden positions.
    for (ModulePosition position : kAllPositions)
        for (ModuleCommand command : kCommands) {
            const bool expected = position == ModulePosition::BackDet ||
                                  (position == ModulePosition::FrontInj && command != ModuleCommand::ShowAD);
            EXPECT_EQ(b.window->Command(position, command).enabled, expected)
                << PositionName(position) << ", command " << static_cast<int>(command);
        }
    EXPECT_TRUE(b.window->OffsetMenu(1).enabled);
    EXPECT_FALSE(b.window->OffsetMenu(2).enabled);
    EXPECT_FALSE(b.window->OffsetMenu(3).enabled);
    EXPECT_TRUE(b.window->OffsetMenu(4).enabled);
    for (ModulePosition aux : {ModulePosition::AuxP1, ModulePosition::AuxP2, ModulePosition::AuxT1,
                               ModulePosition::AuxT2, ModulePosition::Aoi})
        EXPECT_FALSE(b.window->State(aux).shown) << PositionName(aux);
}

TEST(ScanOnTheVirtualBench, BackFpdIsProbedInOrder) {
    ScanOnBench b(BenchWith({{"back detector", "FPD", "712401111"}}));
    b.window->Scan();
    const std::vector<int> asked = b.s.link->NameQueries();
    // The slice below reads indices 7 to 11, so at least 12 queries must exist; ASSERT stops the
    // test before it can read past the end.
    ASSERT_GE(asked.size(), 12U);
    // The five name queries made at positions 7 to 11 must come in exactly this order.
    EXPECT_EQ(std::vector<int>(asked.begin() + 7, asked.begin() + 12),
              (std::vector<int>{0x03, 0x05, 0x09, 0x07, 0x0B}));
    EXPECT_EQ(b.s.session.BackDetKind, 5);
}

TEST(ScanOnTheVirtualBench, RetryCountIsTwoDuringTheScanAndSevenAfter) {
    ScanOnBench b("");
    // Set to 5 first so the test shows the scan replaces the value: every send sees 2 and the end
    // value is 7, not 5.
    b.s.session.RetryCount = 5;
    b.window->Scan();
    // all_of on an empty range is true, so without this check the next line would pass even if
    // nothing had been sent.
    ASSERT_FALSE(b.retryCounts.empty());
    EXPECT_TRUE(std::all_of(b.retryCounts.begin(), b.retryCounts.end(), [](int n) { return n == 2; }));
    EXPECT_EQ(b.s.session.RetryCount, 7);
    EXPECT_EQ(b.s.session.StatusText, "");
    // No SSL-type inlet at the back: each of the two inlet probes there
    // costs two attempts.
    EXPECT_EQ(b.s.link->Count(0x21, 0x10, 0x01), 2 * 2);
}

TEST(ScanOnTheVirtualBench, DefaultBenchShowsEveryModuleItHas) {
    ScanOnBench b("");
    b.window->Scan();
    const auto& st = [&](ModulePosition p) -> const PositionState& { return b.window->State(p); };
    EXPECT_EQ(st(ModulePosition::FrontDet).name, "FID");
    EXPECT_EQ(st(ModulePosition::BackDet).name, "ECD");
    EXPECT_EQ(st(ModulePosition::FrontInj).name, "SSL");
    EXPECT_EQ(st(ModulePosition::BackInj).name, "PTV");
    EXPECT_EQ(st(ModulePosition::BackInj).serial, "US1231020002");
    EXPECT_EQ(st(ModulePosition::AuxP1).serial, "US1234050005");
    EXPECT_EQ(st(ModulePosition::AuxP2).serial, "US1234050006");
    EXPECT_TRUE(st(ModulePosition::Aoi).shown);
    EXPECT_EQ(TrimBlanks(st(ModulePosition::Aoi).serial), "US1236070008");
    EXPECT_TRUE(b.window->Command(ModulePosition::AuxP2, ModuleCommand::EditSerial).enabled);
}

TEST(ScanOnTheVirtualBench, FirstSerialNumberOfAnInletUploadsItsDefaultTables) {
    ScanOnBench b(BenchWith({{"front inlet", "SSL", ""}, {"back inlet", "PTV", ""}}));
    b.s.session.UseFactoryMeters = true;
    // Queued answers are consumed in order: the first goes to the front injector prompt, the
    // second to the back, as the History captions confirm.
    b.s.op.Type("712301234").Type("712301235");
    b.window->Scan();

    ASSERT_EQ(b.s.op.History().size(), 2U);
    EXPECT_EQ(b.s.op.History()[0].request.caption, "Front Injector Serial number");
    EXPECT_EQ(b.s.op.History()[1].request.caption, "Back Injector Serial number");
    EXPECT_EQ(ReadInletSerialNumber(*b.s.gc, 0, inlet_kind::kSsl), "712301234");
    EXPECT_EQ(ReadInletSerialNumber(*b.s.gc, 1, inlet_kind::kPtv), "712301235");
    // Both inlet addresses must each receive 16 of every one of the three counted commands.
    for (int address : {0x20, 0x23}) {
        EXPECT_EQ(b.s.link->Count(address, 0x20, 0x1A), 16);
        EXPECT_EQ(b.s.link->Count(address, 0x28, 0x18), 16);
        EXPECT_EQ(b.s.link->Count(address, 0x30, 0x18), 16);
    }
    EXPECT_EQ(b.s.session.CurrentSide, 1);
    CalibrationTable split{};
    ASSERT_EQ(ReadInletCalTable(*b.s.gc, InletFamily::SslType, InletChannel::Split, 0, split), 0);
    EXPECT_NEAR(split[255], 125000.0F, 1.0F);  // "Split-Flow": 1250 ml/min in hundredths
}

TEST(ScanOnTheVirtualBench, DetectorSerialEnteredDuringTheScanGoesToItsPosition) {
    ScanOnBench b(BenchWith({{"front detector", "FID", ""}, {"back detector", "NPD", ""}}));
    b.s.session.UseFactoryMeters = true;
    // The first prompt is cancelled and the second answered, so the front detector keeps an empty
    // serial and only the back detector's write is counted.
    b.s.op.CancelEntry().Type("712401234");
    b.window->Scan();
    EXPECT_EQ(b.window->State(ModulePosition::FrontDet).serial, "");
    EXPECT_EQ(b.window->State(ModulePosition::BackDet).serial, "712401234");
    EXPECT_EQ(b.s.link->Count(0x07, 0x10, 0x04), 1);
    EXPECT_EQ(b.s.link->Count(0x02, 0x10, 0x04), 0);
}

TEST(ScanOnTheVirtualBench, EditSerialWritesThroughTheFamily) {
    ScanOnBench b("");
    b.window->Scan();
    EXPECT_EQ(b.window->ApplySerial(ModulePosition::AuxP1, "712511234").outcome,
              ModulesAvailable::SerialResult::Written);
    EXPECT_EQ(b.window->ApplySerial(ModulePosition::Aoi, "712541234").outcome,
              ModulesAvailable::SerialResult::Written);
    EXPECT_EQ(b.window->ApplySerial(ModulePosition::BackInj, "712301299").outcome,
              ModulesAvailable::SerialResult::Written);
    // Scanning again before the checks means the states reflect what the bench now reports after
    // the three writes.
    b.window->Scan();
    EXPECT_EQ(b.window->State(ModulePosition::AuxP1).serial, "712511234");
    EXPECT_EQ(TrimBlanks(b.window->State(ModulePosition::Aoi).serial), "712541234");
    EXPECT_EQ(b.window->State(ModulePosition::BackInj).serial, "712301299");
}

}  // namespace
}  // namespace benchcal
