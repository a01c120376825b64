// The inlet direct commands without their windows, against the virtual
// bench on the virtual clock: value buttons, the refresh cycle, field mode,
// the jig's valves, the kinds' extra valves, the reset of the calibration
// tables, commands and ticks that never overlap, and a lost link.
#include <QDate>

#include <gtest/gtest.h>

#include "direct_bench.h"
#include "bench/relay_box.h"
#include "inlets/GCInjGlb.h"
#include "inlets/direct_commands.h"

namespace benchcal {
namespace {

using testing::DirectBench;
using testing::InletBench;
using testing::SentCommand;
using testing::SheetTables;

constexpr int kSslFront = 0x20;
constexpr int kPtvBack = 0x23;
// Frame types of the two writes that Count looks for: set-point and on-state.
constexpr int kSetpointWrite = 0x02;
constexpr int kOnStateWrite = 0x04;
// Channel groups of the SSL readout rows as they appear in recorded frames: pressure, split, purge
// and heater.
constexpr int kPressureGroup = 0x20;
constexpr int kSplitGroup = 0x28;
constexpr int kPurgeGroup = 0x30;
constexpr int kHeaterGroup = 0x18;

// Test double of the window. It builds InletDirectCommands on the bench's session, instrument,
// ports and tables and fixes today's date so the time line is predictable. It counts what its
// hooks report: change notices, the enable state and close requests. Start is called last, after
// the date and hooks are in place.
struct Window {
    Window(DirectBench& b, int kind, int side = 0)
        : commands(b.session, *b.gc, *b.ports, b.tables, kind, side) {
        commands.SetToday([] { return QDate(2026, 12, 13); });
        // The hooks are positional: change notice, a boolean hook ignored here, the enable state,
        // then close.
        commands.SetHooks({[this] { ++changes; }, [](bool) {}, [this](bool on) { enabled = on; },
                           [this] { ++closes; }});
        commands.Start();
    }
    InletDirectCommands commands;
    int changes = 0;
    int closes = 0;
    bool enabled = true;
};

// One refresh period of the window's timer.
void NextTick(DirectBench& b) { b.clock.Advance(kDirectTickMs); }

// Reads one channel straight from the module. The -1 start value shows when the read left it
// untouched, and a non-zero return code fails the test without stopping it.
float Read(DirectBench& b, ChannelOp op, InletChannel channel, InletFamily family = InletFamily::SslType,
           int side = 0) {
    float value = -1;
    EXPECT_EQ(InletRead(*b.gc, family, op, channel, side, value), 0);
    return value;
}

TEST(InletDirectLayouts, EachKindHasItsCaptionRowsAndValves) {
    EXPECT_STREQ(DirectLayoutFor(inlet_kind::kSsl).caption, "SSL Direct commands");
    EXPECT_STREQ(DirectLayoutFor(inlet_kind::kPtv).caption, "PTV Direct commands");
    EXPECT_STREQ(DirectLayoutFor(inlet_kind::kGsv).caption, "GSV Direct commands");
    EXPECT_STREQ(DirectLayoutFor(inlet_kind::kHeSaver).caption, "He Saver Direct commands");

    const DirectLayout& gsv = DirectLayoutFor(inlet_kind::kGsv);
    // Row 0 is pressure and row 3 is heater, each with eight button values starting at 0.
    EXPECT_EQ(gsv.rows[0].values, (std::array<double, 8>{0, 10, 50, 100, 150, 200, 250, 400}));
    EXPECT_EQ(gsv.rows[3].values, (std::array<double, 8>{0, 30, 40, 50, 80, 100, 120, 150}));
    EXPECT_FALSE(gsv.rows[2].shown) << "the GSV has no purge row";
    EXPECT_EQ(DirectLayoutFor(inlet_kind::kHeSaver).rows[0].values.back(), 1000);
    EXPECT_EQ(DirectLayoutFor(inlet_kind::kHeSaver).valves.size(), 6u) << "V4 for the N2 inlet";
    EXPECT_EQ(DirectLayoutFor(inlet_kind::kSsl).valves.size(), 5u);
    EXPECT_TRUE(DirectLayoutFor(inlet_kind::kPtv).plainQuestions);
    EXPECT_FALSE(DirectLayoutFor(inlet_kind::kSsl).plainQuestions);
}

// A value button switches the channel on and writes its set-point; "0"
// only switches it off.
struct ButtonCase {
    // Button row (0 pressure, 1 split, 2 purge, 3 heater) and index into that row's eight values.
    int row;
    int index;
    InletChannel channel;
    int group;
    // On-state expected afterwards: 1 for a value button and 0 for the "0" button at index 0.
    float onState;
    float setpoint;  // expected in the module when switched on
};

class ValueButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ValueButtons, SendOnStateAndSetpointOrOnlySwitchOff) {
    const ButtonCase& c = GetParam();
    DirectBench b;
    Window w(b, inlet_kind::kSsl);
    // The first tick does the window's one-time set-up; waiting for it keeps those frames out of
    // the counts taken from before.
    NextTick(b);  // the first tick's set-up
    const std::size_t before = b.link->Sent().size();

    w.commands.ChannelButton(c.row, c.index);

    // Every button sends exactly one on-state write; a set-point write follows only when the
    // button switches on. For example, row 1 index 0 gives one on-state write and no set-point
    // write.
    EXPECT_EQ(b.Count(c.group, kOnStateWrite, before), 1);
    EXPECT_EQ(b.Count(c.group, kSetpointWrite, before), c.onState != 0 ? 1 : 0);
    EXPECT_EQ(Read(b, ChannelOp::ReadOnState, c.channel), c.onState);
    if (c.onState != 0) {
        // For example, row 0 index 4 reads back 100 and row 1 index 7 reads back 1250.
        EXPECT_EQ(Read(b, ChannelOp::ReadSetpoint, c.channel), c.setpoint);
    }
    EXPECT_TRUE(w.enabled) << "the window is usable again";
    EXPECT_TRUE(w.commands.Refreshing()) << "the refresh runs again";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ValueButtons,
    ::testing::Values(ButtonCase{0, 4, InletChannel::Pressure, kPressureGroup, 1, 100},
                      ButtonCase{1, 7, InletChannel::Split, kSplitGroup, 1, 1250},
                      ButtonCase{1, 0, InletChannel::Split, kSplitGroup, 0, 0},
                      ButtonCase{2, 1, InletChannel::Purge, kPurgeGroup, 1, 1},
                      ButtonCase{3, 3, InletChannel::Heater, kHeaterGroup, 1, 150}));

TEST(InletDirectCommands, ZeroSplitReadsBackAsSetpointZero) {
    DirectBench b;
    Window w(b, inlet_kind::kSsl);
    w.commands.ChannelButton(1, 3);  // 50 ml/min
    for (int i = 0; i < 2; ++i)
        NextTick(b);
    // rfind at position 0 is a prefix test; the actual value after "Act:" varies.
    EXPECT_EQ(w.commands.LineText(1).rfind("Split Set ml/min: 50 Act:", 0), 0u) << w.commands.LineText(1);

    w.commands.ChannelButton(1, 0);
    // Six ticks are one full cycle of kReadoutLines lines, which brings the refresh back round to
    // the split line.
    for (int i = 0; i < 6; ++i)
        NextTick(b);
    EXPECT_EQ(w.commands.LineText(1).rfind("Split Set ml/min: 0 Act:", 0), 0u) << w.commands.LineText(1);
}

TEST(InletDirectCommands, FirstTickSetsTheJigAndTheChannelParameters) {
    DirectBench b;
    // The bench's outputs and the session's copy start equal but differ from what the set-up
    // writes, so the first tick's change shows.
    b.bench->GetBench().SetJigOutputs(0x4E);
    b.session.JigOutputs = 0x4E;
    Window w(b, inlet_kind::kSsl);
    // The type counted here is the one the messages below call parameter A; none is sent until the
    // first tick.
    EXPECT_EQ(b.Count(kSplitGroup, 0x13), 0) << "nothing before the first tick";

    NextTick(b);
    EXPECT_EQ(b.bench->GetBench().JigOutputs(), 0xB1) << "V1, V5, V6 and V8 on, the rest off";
    for (int group : {kPressureGroup, kSplitGroup, kPurgeGroup})
        EXPECT_GE(b.Count(group, 0x13), 1) << "parameter A of group " << group;
    EXPECT_GE(b.Count(kHeaterGroup, 0x15), 1) << "heater parameter A";
    EXPECT_FLOAT_EQ(Read(b, ChannelOp::ReadParamA, InletChannel::Split), 0.1f);
    EXPECT_FLOAT_EQ(Read(b, ChannelOp::ReadParamB, InletChannel::Heater), 1.0f);
    // Valve 0 is among the outputs the set-up leaves on, and valve 6 is not.
    EXPECT_TRUE(w.commands.ValveOn(0));
    EXPECT_FALSE(w.commands.ValveOn(6));

    const std::size_t before = b.link->Sent().size();
    NextTick(b);
    EXPECT_EQ(b.Count(kSplitGroup, 0x13, before), 0) << "the set-up runs once";
}

TEST(InletDirectCommands, RefreshCycleWrapsAndMarksOneLineAtATime) {
    DirectBench b;
    Window w(b, inlet_kind::kSsl);
    // Before any tick, every line shows dashes, the time line shows dots and no line is marked
    // (-1).
    EXPECT_EQ(w.commands.LineText(0), "-----");
    EXPECT_EQ(w.commands.TimeLine(), "....");
    EXPECT_EQ(w.commands.MarkedLine(), -1);

    const std::array<std::string, kReadoutLines> starts{"P Set kPa:", "Split Set ml/min:", "Purge Set ml/min:",
                                                        "T Set \xBA" "C:", "P ext ref. kPa:", "F ext ref. ml/min:"};
    for (int tick = 0; tick < 8; ++tick) {
        const int line = tick % kReadoutLines;
        NextTick(b);
        EXPECT_EQ(w.commands.MarkedLine(), line) << "tick " << tick;
        EXPECT_EQ(w.commands.NextLine(), (line + 1) % kReadoutLines);
        EXPECT_EQ(w.commands.LineText(line).rfind(starts[static_cast<std::size_t>(line)], 0), 0u)
            << w.commands.LineText(line);
        // Later lines are still unfilled only during the first cycle; the tick < kReadoutLines
        // condition skips this check once the cycle has wrapped.
        for (int other = line + 1; tick < kReadoutLines && other < kReadoutLines; ++other)
            EXPECT_EQ(w.commands.LineText(other), "-----") << "one line per tick";
    }
    // The pressure line after the set-up: channel off, set-point 0.
    EXPECT_EQ(w.commands.LineText(0).rfind("P Set kPa: 0 Act:", 0), 0u) << w.commands.LineText(0);
    // Each tick ends some time after it fired; the time line tells when.
    EXPECT_EQ(w.commands.TimeLine().size(), std::string("10:00:16 13/Dec/2026").size()) << w.commands.TimeLine();
    // Only the format is pinned: the length of "hh:mm:ss dd/Mon/yyyy", the fixed day after the
    // eighth character, and the hour and minute; the seconds depend on how long each tick's
    // exchanges take.
    EXPECT_EQ(w.commands.TimeLine().substr(8), " 13/Dec/2026");
    EXPECT_EQ(w.commands.TimeLine().substr(0, 5), "10:00");
}

TEST(InletDirectCommands, FieldModeNeverFillsTheMeterLinesNorSwitchesTheJig) {
    DirectBench b;
    b.session.UseFactoryMeters = false;
    b.bench->GetBench().SetJigOutputs(0x4E);
    Window w(b, inlet_kind::kSsl);
    EXPECT_FALSE(w.commands.FactoryBench());
    EXPECT_FALSE(w.commands.LineShown(4));
    EXPECT_FALSE(w.commands.LineShown(5));
    for (int tick = 0; tick < kReadoutLines; ++tick) {
        NextTick(b);
        // Ticks 4 and 5 fall on the meter lines, which are skipped, so nothing is marked.
        if (tick >= 4) {
            EXPECT_EQ(w.commands.MarkedLine(), -1) << "no mark on a meter line";
        }
    }
    EXPECT_EQ(w.commands.LineText(4), "-----");
    EXPECT_EQ(w.commands.LineText(5), "-----");
    // b.op records the questions put to the operator; an empty history means no meter reading was
    // asked for.
    EXPECT_TRUE(b.op.History().empty()) << "nobody is asked for a meter reading";
    EXPECT_EQ(b.bench->GetBench().JigOutputs(), 0x4E) << "the relay box is left alone";
    // Even a valve click leaves the outputs unchanged in field mode.
    w.commands.ValveButton(6, true);
    EXPECT_EQ(b.bench->GetBench().JigOutputs(), 0x4E);
}

TEST(InletDirectCommands, GsvNeverRefreshesThePurgeLine) {
    // The bench has one GSV at the front inlet plus the jig's serial instruments.
    DirectBench b(InletBench("front inlet", "GSV", "US1235020001"));
    Window w(b, inlet_kind::kGsv);
    // The third tick falls on the purge line (index 2); the GSV skips it, so nothing is marked and
    // the line keeps its dashes.
    for (int tick = 0; tick < 3; ++tick)
        NextTick(b);
    EXPECT_EQ(w.commands.MarkedLine(), -1);
    EXPECT_EQ(w.commands.LineText(2), "-----");
}

TEST(InletDirectCommands, ValveButtonsSwitchOneOutputAndShowTheConfirmedState) {
    DirectBench b;
    Window w(b, inlet_kind::kSsl);
    NextTick(b);
    // Each click switches one output, and ValveOn reports the state the bench confirms.
    w.commands.ValveButton(kFlowMeterOutput, true);
    EXPECT_TRUE(b.bench->GetBench().JigOutput(kFlowMeterOutput));
    EXPECT_TRUE(w.commands.ValveOn(kFlowMeterOutput));
    w.commands.ValveButton(kCarrierInOutput, false);
    EXPECT_FALSE(b.bench->GetBench().JigOutput(kCarrierInOutput));
    EXPECT_FALSE(w.commands.ValveOn(kCarrierInOutput));
    // The whole output byte is compared, so no other output may have changed.
    EXPECT_EQ(b.bench->GetBench().JigOutputs(), 0xF0);
}

struct ToggleCase {
    // Bench description kind, serial, inlet kind constant, and label prefix; the label ends in
    // "On" or "Off".
    const char* kind;
    const char* serial;
    int inletKind;
    const char* label;
};

class ExtraValves : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ExtraValves, ToggleWritesTheOppositeStateAndShowsIt) {
    const ToggleCase& c = GetParam();
    DirectBench b(InletBench("front inlet", c.kind, c.serial));
    Window w(b, c.inletKind);
    NextTick(b);
    const std::string label = c.label;
    // The first tick reads the extra valve, so the label shows Off while the button caption offers
    // the opposite action.
    EXPECT_EQ(w.commands.ExtraLabel(), label + "Off") << "read on the first tick";
    EXPECT_EQ(w.commands.ExtraCaption(), "On");

    w.commands.ToggleExtraValve();
    EXPECT_EQ(w.commands.ExtraLabel(), label + "On");
    EXPECT_EQ(w.commands.ExtraCaption(), "Off");
    // The GSV's sampling valve is read back as the purge channel's on-state; the He Saver has its
    // own valve read.
    const auto state = [&] {
        float value = -1;
        if (c.inletKind == inlet_kind::kGsv)
            InletRead(*b.gc, InletFamily::SslType, ChannelOp::ReadOnState, InletChannel::Purge, 0, value);
        else
            ReadHeSaverValve(*b.gc, 0, value);
        return value;
    };
    EXPECT_EQ(state(), 1.0f);

    w.commands.ToggleExtraValve();
    EXPECT_EQ(w.commands.ExtraLabel(), label + "Off");
    EXPECT_EQ(state(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExtraValves,
                         ::testing::Values(ToggleCase{"GSV", "US1235020001", inlet_kind::kGsv,
                                                      "GSV sampling valve is: "},
                                           ToggleCase{"HeSaver", "US1234020001", inlet_kind::kHeSaver,
                                                      "He Saver valve is: "}));

// "Reset calibration tables to default" uploads the linear tables of the
// kind's sheets to the module in the window's position.
struct ResetCase {
    const char* position;  // empty: the built-in bench (SSL front, PTV back)
    const char* benchKind;
    int kind;
    int side;
    InletFamily family;
    std::array<int, 3> sheets;  // pressure, split, purge
    bool calling;               // the questions call the operator back
};

class ResetTables : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetTables, UploadsTheLinearTablesOfTheKindsSheets) {
    const ResetCase& c = GetParam();
    // An empty position uses the built-in bench; otherwise the bench has one inlet of the given
    // kind.
    DirectBench b(*c.position ? InletBench(c.position, c.benchKind, "US1234520001") : "");
    Window w(b, c.kind, c.side);
    // The queued OK answers the single confirmation question.
    b.op.Answer(Reply::Ok);
    w.commands.ResetTables();

    // The sheets are asked for in order: the kind's pressure, split and purge sheets; only the GSV
    // takes sheet 14 for split.
    EXPECT_EQ(b.tables.asked, std::vector<int>(c.sheets.begin(), c.sheets.end()));
    const std::array<InletChannel, 3> channels{InletChannel::Pressure, InletChannel::Split, InletChannel::Purge};
    for (std::size_t i = 0; i < channels.size(); ++i) {
        CalibrationTable table{};
        // Each uploaded table must equal the linear table of its sheet; for example, entry 1 of
        // sheet 2 is 30.
        ASSERT_EQ(ReadInletCalTable(*b.gc, c.family, channels[i], c.side, table), 0);
        EXPECT_EQ(table, SheetTables::Of(c.sheets[i])) << "channel " << i;
    }
    ASSERT_EQ(b.op.History().size(), 1u);
    const Message& asked = b.op.History()[0].message;
    EXPECT_EQ(asked.text,
              "Are you sure you want to upload the default calibration tables?\r\n"
              "After this, the module needs complete recalibration.");
    EXPECT_EQ(asked.buttons, Buttons::OkCancel);
    EXPECT_EQ(asked.title, b.session.TitleText);
    // Only the PTV case expects a question that does not call the operator back.
    EXPECT_EQ(asked.callsBack, c.calling);
    EXPECT_TRUE(w.commands.Refreshing());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ResetTables,
    ::testing::Values(ResetCase{"", "", inlet_kind::kSsl, 0, InletFamily::SslType, {0, 1, 2}, true},
                      ResetCase{"", "", inlet_kind::kPtv, 1, InletFamily::Ptv, {0, 1, 2}, false},
                      ResetCase{"front inlet", "GSV", inlet_kind::kGsv, 0, InletFamily::SslType, {0, 14, 2}, true},
                      ResetCase{"back inlet", "HeSaver", inlet_kind::kHeSaver, 1, InletFamily::SslType, {0, 1, 2},
                                true}));

TEST(InletDirectCommands, ResetCancelledSendsNothing) {
    DirectBench b;
    Window w(b, inlet_kind::kSsl);
    // A Cancel answer ends the reset before any table is asked for or any frame is sent.
    b.op.Answer(Reply::Cancel);
    const std::size_t before = b.link->Sent().size();
    w.commands.ResetTables();
    EXPECT_TRUE(b.tables.asked.empty());
    EXPECT_EQ(b.FramesFrom(before).size(), 0u);
    EXPECT_TRUE(w.commands.Refreshing());
}

TEST(InletDirectCommands, ResetAsksAgainAfterAFailureUntilCancelled) {
    DirectBench b;
    Window w(b, inlet_kind::kSsl);
    // Sheet 1 refuses its next two requests. Each failed attempt asks whether to retry, and the
    // queued answers are OK to confirm, OK to retry, then Cancel.
    b.tables.failing[1] = 2;  // the split sheet fails twice
    b.op.Answer(Reply::Ok).Answer(Reply::Ok).Answer(Reply::Cancel);
    w.commands.ResetTables();
    const auto texts = b.op.MessageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1],
              "Sorry an error was encountered while downloading the default calibration tables\r\r"
              "Doyou want to try again?");
    // Trace: sheet 0, then sheet 1 fails; after the retry, sheet 0, then sheet 1 fails again;
    // Cancel ends it. The upload stops at the first failing sheet, so sheet 2 is never asked for.
    EXPECT_EQ(b.tables.asked, (std::vector<int>{0, 1, 0, 1}));

    // Sheet 1's failures are used up, so this reset asks only its confirmation and uploads every
    // sheet.
    b.op.Answer(Reply::Ok);
    w.commands.ResetTables();
    EXPECT_EQ(b.op.MessageTexts().size(), 4u) << "an upload that works asks nothing more";
    CalibrationTable split{};
    ASSERT_EQ(ReadInletCalTable(*b.gc, InletFamily::SslType, InletChannel::Split, 0, split), 0);
    EXPECT_EQ(split, SheetTables::Of(1));
}

TEST(InletDirectCommands, AClickDuringATickRunsAfterItWithoutInterleaving) {
    DirectBench b;
    Window w(b, inlet_kind::kSsl);
    NextTick(b);  // the set-up and the pressure line: the split line is next
    b.link->ClearSent();
    std::size_t framesAfterClick = 0;
    // The observer fires on the tick's first frame. From inside it, a click and a nested Tick are
    // tried, and the count taken right after must still be that one frame, so both were put off.
    b.link->SetObserver([&](const SentCommand&) {
        if (framesAfterClick == 0) {
            w.commands.ChannelButton(0, 4);  // 100 kPa, during the tick's first read
            w.commands.Tick();               // a timer firing in a nested wait
            framesAfterClick = b.link->Sent().size();
        }
    });
    NextTick(b);
    EXPECT_EQ(framesAfterClick, 1u) << "neither the command nor a second tick ran inside the tick";
    // The tick's reads of the split channel, then the pressure command.
    std::size_t i = 0;
    // Skip the tick's split frames; the first other frame must be the deferred pressure on-state
    // write.
    while (i < b.link->Sent().size() && b.link->Sent()[i].group == kSplitGroup)
        ++i;
    EXPECT_GE(i, 2u) << "on-state and actual value";
    ASSERT_LT(i, b.link->Sent().size());
    EXPECT_EQ(b.link->Sent()[i].group, kPressureGroup);
    EXPECT_EQ(b.link->Sent()[i].type, kOnStateWrite);
    b.link->SetObserver(nullptr);
    // The deferred click still wrote its 100 kPa set-point after the tick ended.
    EXPECT_FLOAT_EQ(Read(b, ChannelOp::ReadSetpoint, InletChannel::Pressure), 100.0f);
    EXPECT_TRUE(w.commands.Refreshing());
}

TEST(InletDirectCommands, ACloseDuringATickWaitsForItsEnd) {
    DirectBench b;
    Window w(b, inlet_kind::kSsl);
    NextTick(b);
    bool asked = false;
    int closesDuringTick = -1;
    // The close is requested on the tick's first frame, and the close hook must not have run yet
    // at that point.
    b.link->SetObserver([&](const SentCommand&) {
        if (!asked) {
            asked = true;
            w.commands.RequestClose();
            closesDuringTick = w.closes;
        }
    });
    NextTick(b);
    EXPECT_EQ(closesDuringTick, 0);
    // The close hook runs once the tick ends, and the refresh stops.
    EXPECT_EQ(w.closes, 1);
    EXPECT_FALSE(w.commands.Refreshing());
}

TEST(InletDirectCommands, ClosedChannelsTellTheOperatorAndCloseTheWindow) {
    DirectBench b;
    Window w(b, inlet_kind::kSsl);
    NextTick(b);
    // With the link marked closed in the session, the next tick reports the loss: one message, one
    // close, and the refresh stopped.
    b.session.CommOpen = false;
    NextTick(b);
    EXPECT_TRUE(w.commands.LinkLost());
    EXPECT_EQ(w.closes, 1);
    EXPECT_FALSE(w.commands.Refreshing());
    ASSERT_EQ(b.op.MessageTexts().size(), 1u);
    EXPECT_EQ(b.op.MessageTexts()[0], kDirectLinkLostText);
    // A further period runs no tick, so the close count stays at one.
    NextTick(b);
    EXPECT_EQ(w.closes, 1) << "no tick after the close";
}

TEST(InletDirectCommands, AnInstrumentThatStopsAnsweringCountsAsALostLink) {
    DirectBench b;
    b.session.RetryCount = 2;
    Window w(b, inlet_kind::kSsl);
    NextTick(b);
    b.link->CloseConnection();  // the instrument is gone
    const std::size_t before = b.link->Sent().size();
    NextTick(b);
    EXPECT_EQ(w.closes, 0) << "one silent line may be a disturbed frame";
    // Up to four more periods are allowed for the window to declare the link lost; the loop stops
    // at the first close.
    for (int i = 0; i < 4 && w.closes == 0; ++i)
        NextTick(b);
    EXPECT_EQ(w.closes, 1);
    EXPECT_TRUE(w.commands.LinkLost());
    EXPECT_EQ(b.op.MessageTexts().back(), kDirectLinkLostText);
    const std::size_t after = b.link->Sent().size();
    // A minute of virtual time after the close sends no frame, while frames were sent between the
    // loss and the close.
    b.clock.Advance(60'000);
    EXPECT_EQ(b.link->Sent().size(), after) << "the refresh has stopped";
    EXPECT_GT(after, before);
}

}  // namespace
}  // namespace benchcal
