// The modules window's logic against modules in process, for what the
// virtual bench does not model (an auxiliary temperature module, modules
// that refuse a serial number, failing uploads): the scan's prompts, the
// commands each position offers, the busy rules, the task selection,
// serial-number edits, the offset menus and the keep-alive.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_peer.h"
#include "inlets/default_tables.h"
#include "modules/modules_available.h"
#include "protocol/encoding.h"

namespace benchcal {
namespace {

using testing::PeerSession;
using testing::SentCommand;

// Module addresses for the peer; adding one to an address plugs the same kind at the back or
// second position, as Back Det and AuxP2 below show.
constexpr int kFid = 0x02, kEcd = 0x04, kFpd = 0x0A;
constexpr int kSsl = 0x20, kPtv = 0x22;
constexpr int kAuxP = 0x54, kAuxT = 0x50, kAoi = 0x74;

struct LinearTables : LinearTableSource {
    bool LinearTable(int, CalibrationTable& table) override {
        // Every entry is its index times 100 (entry 3 holds 300), and the source never reports a
        // missing table.
        for (int i = 0; i < kTableSize; ++i)
            table[static_cast<std::size_t>(i)] = static_cast<float>(i) * 100;
        return true;
    }
};

struct Chooser : TaskChooser {
    bool accept = true;
    TaskTicks set{true, true, false, true, true, true, true};
    std::vector<TaskBoxes> shown;
    // Each call records the boxes it was shown; refusing returns false and leaves the ticks as
    // they came in.
    bool Choose(const TaskBoxes& boxes, TaskTicks& ticks) override {
        shown.push_back(boxes);
        if (accept)
            ticks = set;
        return accept;
    }
};

struct ModulesFixture : ::testing::Test {
    PeerSession s;
    ModuleProcedures procedures;
    Chooser chooser;
    LinearTables tables;
    std::vector<ModuleSelection> runs;
    std::vector<std::string> runTasks;
    std::vector<int> retryCounts;
    std::unique_ptr<ModulesAvailable> window;

    void SetUp() override {
        // Factory mode with the bench meters off: serial prompts and table writes stay quiet
        // unless a test switches UseFactoryMeters on.
        s.session.FactoryMode = true;
        s.session.UseFactoryMeters = false;
        // Every family gets a recording procedure for every task, so any command that reaches a
        // procedure leaves its selection and task name in runs and runTasks.
        for (ModuleFamily family : {ModuleFamily::Detector, ModuleFamily::Inlet, ModuleFamily::AuxPressure,
                                    ModuleFamily::AuxTemperature, ModuleFamily::Aoi})
            for (auto [task, name] : {std::pair{ModuleTask::Calibrate, "calibrate"},
                                      std::pair{ModuleTask::Validate, "validate"},
                                      std::pair{ModuleTask::Manual, "manual"}, std::pair{ModuleTask::ShowAD, "ad"},
                                      std::pair{ModuleTask::TemperatureOffset, "offset"}})
                procedures.Add(family, task, [this, name = std::string(name)](const ModuleSelection& selection) {
                    runs.push_back(selection);
                    runTasks.push_back(name);
                });
        // The retry count is sampled before each answer, showing what the session held during
        // every exchange.
        s.link.Respond([this](const std::string& sent) {
            retryCounts.push_back(s.session.RetryCount);
            return s.peer.Answer(sent);
        });
        // Built last, once the procedures, chooser and tables it is given exist.
        window = std::make_unique<ModulesAvailable>(s.session, s.gc, procedures, chooser, tables);
    }
    void PlugInletTables() {
        s.peer.TablePair(0x20, 0x19, 0x1A);
        s.peer.TablePair(0x28, 0x17, 0x18);
        s.peer.TablePair(0x30, 0x17, 0x18);
    }
    // The tests use it only to show that no frame of these types reached the address.
    int TableWrites(int address) const {
        return static_cast<int>(std::count_if(s.peer.Sent().begin(), s.peer.Sent().end(), [&](const SentCommand& c) {
            return c.address == address && (c.type == 0x1A || (c.type == 0x18 && c.group != 0x18));
        }));
    }
    const PositionState& At(ModulePosition position) const { return window->State(position); }
    bool Enabled(ModulePosition position, ModuleCommand command) const {
        return window->Command(position, command).enabled;
    }
};

TEST_F(ModulesFixture, NewSerialNamingAGsvUploadsNoSslTables) {
    s.session.UseFactoryMeters = true;
    PlugInletTables();
    s.peer.Plug(kSsl, "SSL");
    // The number 712351234 makes the scan read the module as a gas sampling valve, kind 102, and
    // no SSL table is written.
    s.op.Type("712351234");
    window->Scan();
    EXPECT_EQ(At(ModulePosition::FrontInj).name, "Gas-Samp-Valve");
    EXPECT_EQ(s.session.FrontInletKind, 102);
    EXPECT_EQ(TableWrites(kSsl), 0);
}

TEST_F(ModulesFixture, FailedUploadRepeatsThePositionWhichThenFindsItsSerial) {
    s.session.UseFactoryMeters = true;
    PlugInletTables();
    s.peer.Plug(kPtv, "PTV");
    // The first upload block to the front inlet fails, so the position is scanned again.
    s.peer.FailBlock(kPtv, 0);
    s.op.Type("712301234");
    window->Scan();
    // One entry; the failed upload also told the operator of the error.
    EXPECT_EQ(std::count_if(s.op.History().begin(), s.op.History().end(),
                            [](const auto& asked) { return asked.isEntry; }),
              1);
    EXPECT_EQ(At(ModulePosition::FrontInj).serial, "712301234");
    // The second pass finds the serial already on the module and asks nothing more; the status is
    // left empty.
    EXPECT_EQ(s.session.StatusText, "");
}

TEST_F(ModulesFixture, CancelledPromptLeavesTheSerialEmptyAndTheScanGoesOn) {
    s.session.UseFactoryMeters = true;
    s.peer.Plug(kFid, "FID");
    s.peer.Plug(kEcd + 1, "ECD");
    // The first prompt is cancelled and the second answered, in scan order front then back.
    s.op.CancelEntry().Type("712401234");
    window->Scan();
    ASSERT_EQ(s.op.History().size(), 2U);
    EXPECT_EQ(s.op.History()[0].request.caption, "Front detector Serial number");
    EXPECT_EQ(s.op.History()[1].request.caption, "Back detector Serial number");
    EXPECT_EQ(At(ModulePosition::FrontDet).serial, "");
    // A cancelled prompt writes nothing, so the module still reports an empty serial; the back
    // one's nine digits are stored padded with three spaces to twelve.
    EXPECT_EQ(s.peer.At(kFid)->Get(0x10, 0x03), "");
    // The back detector's serial number went to the back position.
    EXPECT_EQ(s.peer.At(kEcd + 1)->Get(0x10, 0x03), TextToHex("712401234   "));
}

TEST_F(ModulesFixture, WithoutFactoryMetersNothingIsAsked) {
    s.peer.Plug(kFid, "FID");
    s.peer.Plug(kSsl, "SSL");
    window->Scan();
    EXPECT_TRUE(s.op.History().empty());
    EXPECT_EQ(TableWrites(kSsl), 0);
}

TEST_F(ModulesFixture, AuxiliaryModulesAndTheAoiShowWhenTheyAnswer) {
    s.peer.Plug(kAuxP + 1, "AUXP", "712511234");
    s.peer.Plug(kAuxT, "AUXT", "712501234   ").Set(0x18, 0x01, "008DDB");
    s.peer.Plug(kAoi, "AOI", "712541234   ");
    window->Scan();
    // AUXP plugged one past its base address shows at the second position only.
    EXPECT_FALSE(At(ModulePosition::AuxP1).shown);
    EXPECT_TRUE(At(ModulePosition::AuxP2).shown);
    EXPECT_EQ(At(ModulePosition::AuxP2).serial, "712511234");
    EXPECT_TRUE(At(ModulePosition::AuxT1).shown);
    // The serial is shown as the module reports it, trailing spaces kept.
    EXPECT_EQ(At(ModulePosition::AuxT1).serial, "712501234   ");
    EXPECT_EQ(At(ModulePosition::Aoi).serial, "712541234   ");
    EXPECT_TRUE(Enabled(ModulePosition::AuxP2, ModuleCommand::EditSerial));
    // An auxiliary temperature module offers no Calibrate command at all.
    EXPECT_FALSE(window->Command(ModulePosition::AuxT1, ModuleCommand::Calibrate).visible);
    // Command state is worked out on each call, so leaving factory mode after the scan disables
    // the AOI's serial edit at once.
    s.session.FactoryMode = false;
    EXPECT_FALSE(Enabled(ModulePosition::Aoi, ModuleCommand::EditSerial));
}

TEST_F(ModulesFixture, MissingProceduresAreOfferedDisabledWithTheReason) {
    ModuleProcedures none;
    ModulesAvailable bare(s.session, s.gc, none, chooser, tables);
    s.peer.Plug(kFid, "FID");
    bare.Scan();
    const CommandState calibrate = bare.Command(ModulePosition::FrontDet, ModuleCommand::Calibrate);
    EXPECT_TRUE(calibrate.visible);
    EXPECT_FALSE(calibrate.enabled);
    // A missing procedure leaves the command visible but disabled with kNotAvailableTip, while
    // EditSerial, which needs no procedure, stays enabled.
    EXPECT_EQ(calibrate.toolTip, kNotAvailableTip);
    EXPECT_TRUE(bare.Command(ModulePosition::FrontDet, ModuleCommand::EditSerial).enabled);
    EXPECT_FALSE(bare.OffsetMenu(3).enabled);
    // Calibrate then returns before the task window, and the busy flag is never set.
    bare.Calibrate(ModulePosition::FrontDet);
    EXPECT_FALSE(s.session.CalibrationBusy);
    EXPECT_TRUE(chooser.shown.empty());
}

TEST_F(ModulesFixture, EditSerialAndShowAdAreFactoryOnly) {
    s.session.FactoryMode = false;
    s.peer.Plug(kFid, "FID");
    window->Scan();
    EXPECT_FALSE(window->Command(ModulePosition::FrontDet, ModuleCommand::EditSerial).visible);
    EXPECT_FALSE(window->Command(ModulePosition::FrontDet, ModuleCommand::ShowAD).visible);
    // Outside factory mode the serial and A/D commands are hidden, not just disabled; Manual stays
    // available.
    EXPECT_TRUE(Enabled(ModulePosition::FrontDet, ModuleCommand::Manual));
}

TEST_F(ModulesFixture, CalibrateAsksForTasksAndHandsOverThePosition) {
    s.peer.Plug(kPtv + 1, "PTV", "712301234");
    window->Scan();
    // Meters switched on at calibration time; in factory mode the PTV's box 4 reads Temperature
    // Calibration.
    s.session.UseFactoryMeters = true;
    window->Calibrate(ModulePosition::BackInj);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runTasks[0], "calibrate");
    EXPECT_EQ(runs[0].kind, 4);
    // The back position is index 1, and the session's side and inlet kind follow it.
    EXPECT_EQ(runs[0].index, 1);
    EXPECT_EQ(runs[0].serial, "712301234");
    EXPECT_EQ(s.session.CurrentSide, 1);
    EXPECT_EQ(s.session.SelectedInletKind, 4);
    EXPECT_EQ(chooser.shown[0][4].caption, "Temperature Calibration");
    // The accepted ticks are stored as the session's task selection, and the busy flag is cleared
    // once the procedure returns.
    EXPECT_EQ(s.session.TaskSelection, chooser.set);
    EXPECT_FALSE(s.session.CalibrationBusy);
}

TEST_F(ModulesFixture, CancelledTaskWindowStartsNothing) {
    s.peer.Plug(kSsl, "SSL", "712301234");
    window->Scan();
    const auto before = s.session.TaskSelection;
    chooser.accept = false;
    s.session.StatusText = "Finished.";
    window->Calibrate(ModulePosition::FrontInj);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(s.session.StatusText, "Finished.") << "nothing started: the status stays as it was";
    EXPECT_EQ(s.session.TaskSelection, before);
    EXPECT_FALSE(s.session.CalibrationBusy);
}

TEST_F(ModulesFixture, ValidateStartsWithoutTheTaskWindow) {
    s.peer.Plug(kFid + 1, "FID", "712401234");
    s.peer.Plug(kAuxT, "AUXT", "712501234").Set(0x18, 0x01, "008DDB");
    window->Scan();
    window->Validate(ModulePosition::BackDet);
    window->Validate(ModulePosition::AuxT1);
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_TRUE(chooser.shown.empty());
    EXPECT_EQ(runs[0].kind, 1);
    EXPECT_EQ(s.session.CurrentSide, 1);
    // Validating the first auxiliary temperature position leaves AuxTSecond false; ValidationBusy
    // is cleared after each run.
    EXPECT_FALSE(s.session.AuxTSecond);
    EXPECT_FALSE(s.session.ValidationBusy);
}

TEST_F(ModulesFixture, BusyRefusesEverythingButTheInletSerialNumbers) {
    s.peer.Plug(kFid, "FID", "712401234");
    s.peer.Plug(kSsl, "SSL", "712301234");
    window->Scan();
    // The busy flag is set by hand; every command below must return without a run or a prompt.
    s.session.CalibrationBusy = true;
    window->Calibrate(ModulePosition::FrontInj);
    window->Validate(ModulePosition::FrontDet);
    window->Manual(ModulePosition::FrontDet);
    window->ShowAD(ModulePosition::FrontDet);
    window->TemperatureOffset(3);
    window->EditSerial(ModulePosition::FrontDet);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(s.op.History().empty());
    EXPECT_FALSE(window->DoneEnabled());
    // ConfirmDone refuses outright while busy, without asking.
    EXPECT_FALSE(window->ConfirmDone());
    // What is refused is shown disabled, with the reason.
    const CommandState validate = window->Command(ModulePosition::FrontDet, ModuleCommand::Validate);
    EXPECT_FALSE(validate.enabled);
    EXPECT_EQ(validate.toolTip, kBusyTip);
    EXPECT_FALSE(window->Command(ModulePosition::FrontInj, ModuleCommand::Calibrate).enabled);
    EXPECT_FALSE(window->OffsetMenu(3).enabled);
    // Only the inlet's serial edit stays enabled; the detector's is refused like everything else.
    EXPECT_TRUE(window->Command(ModulePosition::FrontInj, ModuleCommand::EditSerial).enabled);
    EXPECT_FALSE(window->Command(ModulePosition::FrontDet, ModuleCommand::EditSerial).enabled);

    s.op.Type("712309999");
    window->EditSerial(ModulePosition::FrontInj);
    // The edit goes through while busy and stores the twelve padded characters.
    EXPECT_EQ(s.peer.At(kSsl)->Get(0x10, 0x03), TextToHex("712309999   "));
}

TEST_F(ModulesFixture, BusyPointerAroundTheSerialWriteAndTheInletWindowOnly) {
    s.peer.Plug(kFid, "FID", "712401234");
    s.peer.Plug(kSsl, "SSL", "712301234");
    window->Scan();
    std::vector<std::string> events;
    // Pointer changes and exchanges go into one sequence so their order can be checked.
    window->SetPointerControl([&](bool busy) { events.push_back(busy ? "busy" : "normal"); });
    s.link.Respond([&](const std::string& sent) {
        events.push_back("exchange");
        return s.peer.Answer(sent);
    });

    s.op.Type("712309999");
    window->EditSerial(ModulePosition::FrontInj);
    ASSERT_GE(events.size(), 3u);
    // The pointer turns busy after the entry, stays so around the exchanges, and returns to normal
    // once.
    EXPECT_EQ(events.front(), "busy") << "not while the operator types";
    EXPECT_EQ(events.back(), "normal");
    EXPECT_EQ(std::count(events.begin(), events.end(), "busy"), 1);

    events.clear();
    window->Manual(ModulePosition::FrontInj);
    // The inlet's manual window sets the busy pointer; a detector's only restores the normal one.
    EXPECT_EQ(events, (std::vector<std::string>{"busy", "normal"}));
    events.clear();
    window->Manual(ModulePosition::FrontDet);
    EXPECT_EQ(events, (std::vector<std::string>{"normal"})) << "a detector window keeps the normal pointer";
}

TEST_F(ModulesFixture, EditSerialRefusesWrongPatternsAndRetriesFailedWrites) {
    s.peer.Plug(kFid, "FID", "712401234");
    window->Scan();
    // The module answers every write with OLD, so an accepted number still fails to be written.
    s.peer.At(kFid)->OnWrite([](const std::string&) { return TextToHex("OLD"); });
    // 612401234 breaks the leading 7 and draws the pattern message; 712401235 passes the pattern
    // but its write fails; the third entry is cancelled.
    s.op.Type("612401234").Type("712401235").CancelEntry();
    window->EditSerial(ModulePosition::FrontDet);
    const auto texts = s.op.MessageTexts();
    ASSERT_EQ(std::count(texts.begin(), texts.end(),
                         "Sorry the valid Serial number must be like '7xx4xxxxxx' and always starts with '7'"),
              1);
    // Three entries: refused, failed write, cancel.
    EXPECT_EQ(std::count_if(s.op.History().begin(), s.op.History().end(),
                            [](const auto& asked) { return asked.isEntry; }),
              3);
    // The first entry is preset with the module's current serial.
    EXPECT_EQ(s.op.History()[0].request.initial, "712401234");
}

TEST_F(ModulesFixture, EditSerialOfAnInletProbesTheKindAgain) {
    s.peer.Plug(kSsl, "SSL", "712301234");
    window->Scan();
    // Spaces around the number are trimmed, and the new serial re-probes the kind: 712341234 makes
    // the SSL a He-Saver, kind 101.
    const auto result = window->ApplySerial(ModulePosition::FrontInj, " 712341234 ");
    EXPECT_EQ(result.outcome, ModulesAvailable::SerialResult::Written);
    EXPECT_EQ(At(ModulePosition::FrontInj).name, "He-Saver");
    EXPECT_EQ(s.session.FrontInletKind, 101);
    // Five characters are too short and are refused.
    EXPECT_EQ(window->ApplySerial(ModulePosition::FrontInj, "71234").outcome,
              ModulesAvailable::SerialResult::Refused);
}

TEST_F(ModulesFixture, DetectorOffsetAsksFirstUnlessTheDetectorReadsItsTemperature) {
    s.peer.Plug(kFid, "FID", "712401234");
    s.peer.Plug(kEcd + 1, "ECD", "712401235");
    window->Scan();
    // Index 3 is the front detector; the FID runs its offset procedure without a question.
    window->TemperatureOffset(3);
    EXPECT_EQ(runs.size(), 1U);
    EXPECT_TRUE(s.op.History().empty());

    // The back ECD asks first: Cancel stops this call, Ok lets the next one run.
    s.op.Answer(Reply::Cancel).Answer(Reply::Ok);
    window->TemperatureOffset(4);
    EXPECT_EQ(runs.size(), 1U);
    ASSERT_EQ(s.op.History().size(), 1U);
    const std::string& text = s.op.History()[0].message.text;
    EXPECT_EQ(text.rfind("You ask the Temperature Offset Calibration for:\n\nBack Det : ECD\n\n", 0), 0U);
    // The side is set to the back even for the cancelled call.
    EXPECT_EQ(s.session.CurrentSide, 1);
    window->TemperatureOffset(4);
    EXPECT_EQ(runs.size(), 2U);
    // SelectedDetKind becomes 2 for the ECD, and the busy flag is cleared after the run.
    EXPECT_EQ(s.session.SelectedDetKind, 2);
    EXPECT_FALSE(s.session.CalibrationBusy);
}

TEST_F(ModulesFixture, EscapeAsksOnlyWhileAProcedureRuns) {
    // Nothing runs, so Escape asks nothing.
    window->Escape();
    EXPECT_TRUE(s.op.History().empty());
    s.session.ValidationBusy = true;
    s.op.Answer(Reply::Ok);
    window->Escape();
    // Answering Ok to the question sets EscPressed.
    EXPECT_TRUE(s.session.EscPressed);
    EXPECT_EQ(s.op.History()[0].message.text, "You pressed the ESC key. Do you really want to stop?");
}

TEST_F(ModulesFixture, DoneAsksForConfirmation) {
    s.op.Answer(Reply::Cancel).Answer(Reply::Ok);
    // Cancel keeps the window open (false); Ok confirms (true).
    EXPECT_FALSE(window->ConfirmDone());
    EXPECT_TRUE(window->ConfirmDone());
    EXPECT_EQ(s.op.History()[0].message.text, "Do you really want to quit?");
}

// Counts the reads the keep-alive sends to the module plugged at 0x70.
int KeepAliveReads(const PeerSession& s) {
    return static_cast<int>(std::count_if(s.peer.Sent().begin(), s.peer.Sent().end(), [](const SentCommand& c) {
        return c.address == 0x70 && c.group == 0x18 && c.type == 0x03;
    }));
}

TEST(KeepAliveTimer, SendsAfterTwentyIdleSeconds) {
    PeerSession s;
    s.peer.Plug(0x70, "OVEN");
    // The link counts as just used at the start, so the first send waits for twenty idle seconds.
    s.session.LastTxTime = s.clock.SecondsOfDay();
    KeepAlive keepAlive(s.session, s.gc);
    keepAlive.Start();
    // The clock runs in milliseconds: 30 s passes the 20 s idle limit once.
    s.clock.Advance(30000);
    EXPECT_EQ(KeepAliveReads(s), 1);
    // The keep-alive itself is a transaction: the next tick finds the link
    // recently used only if it was less than 20 s ago.
    s.clock.Advance(30000);
    EXPECT_EQ(KeepAliveReads(s), 2);
    // After Stop no tick sends, even across 120 idle seconds.
    keepAlive.Stop();
    s.clock.Advance(120000);
    EXPECT_EQ(KeepAliveReads(s), 2);
}

TEST(KeepAliveTimer, QuietWhileTransactionsRunAtLeastEveryTwentySeconds) {
    PeerSession s;
    s.peer.Plug(0x70, "OVEN");
    s.peer.Plug(0x02, "FID");
    KeepAlive keepAlive(s.session, s.gc);
    keepAlive.Start();
    for (int i = 0; i < 30; ++i) {
        std::string command = "~23~02~02~10~01~ck";
        std::string payload;
        // The reply format is set before each call, not once for the loop.
        s.session.ReplyFormat = reply_format::kText;
        ASSERT_EQ(s.gc.TCP_IP_Tx_Rx(command, payload), 0);
        // Nineteen seconds between transactions stays under the 20 s limit, so across 30 rounds
        // (570 s) the keep-alive never reads.
        s.clock.Advance(19000);
    }
    EXPECT_EQ(KeepAliveReads(s), 0);
}

TEST(KeepAliveTimer, MidnightCountsAsRecent) {
    PeerSession s;
    s.peer.Plug(0x70, "OVEN");
    KeepAlive keepAlive(s.session, s.gc);
    // The last transaction came "after" now: the day has turned since.
    s.session.LastTxTime = s.clock.SecondsOfDay() + 5;
    // Tick is called directly; Start is not needed for a single check.
    keepAlive.Tick();
    EXPECT_EQ(KeepAliveReads(s), 0);
}

}  // namespace
}  // namespace benchcal
