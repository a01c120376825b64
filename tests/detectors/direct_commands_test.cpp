// The detector direct commands without their windows, against detector
// modules in process and the virtual bench's relay box and meters, on the
// virtual clock: each kind's layout, the value buttons, the first tick's
// set-up, the read-out lines, the reset of the default tables, a setting
// the module does not confirm and a lost link.
#include <QDate>

#include <gtest/gtest.h>

#include "window_bench.h"
#include "detectors/detector_commands.h"
#include "detectors/direct_commands.h"

namespace benchcal {
namespace {

using testing::DetectorJig;
using testing::SentCommand;
using testing::SheetTables;
namespace dk = detector_kind;

// Heater frames use this group; it is used in the expected parameter order below.
constexpr int kHeaterGroup = 0x18;

struct Window {
    // Dereferences the layout, so only kinds with a window (not 0, 6 or 9) can be used.
    Window(DetectorJig& b, int kind, int side = 0)
        : commands(b.session, b.gc, *b.ports, b.tables, *DetectorDirectLayout(kind), side) {
        // A fixed date, so anything the commands stamp with today is the same on every run.
        commands.SetToday([] { return QDate(2026, 12, 13); });
        // Only the fourth hook does something: it counts closes, which the lost-link test checks.
        commands.SetHooks({[] {}, [](bool) {}, [](bool) {}, [this] { ++closes; }});
        // Start does not touch the relays or the module; the first NextTick does.
        commands.Start();
    }
    DirectCommands commands;
    int closes = 0;
};

// One refresh tick on the virtual clock; each tick reads one read-out line.
void NextTick(DetectorJig& b) { b.clock.Advance(kDirectTickMs); }

std::vector<int> ValveOutputs(const DirectLayout& layout) {
    std::vector<int> outputs;
    for (const DirectValve& valve : layout.valves)
        outputs.push_back(valve.output);
    return outputs;
}

std::vector<std::string> RowCaptions(const DirectLayout& layout) {
    std::vector<std::string> captions;
    for (const DirectRow& row : layout.rows)
        captions.emplace_back(row.caption);
    return captions;
}

struct LayoutCase {
    int kind;
    const char* caption;
    const char* objectName;
    std::vector<std::string> rows;
    std::vector<int> valves;
    std::size_t lines;
    const char* reset;  // "" when the window has no reset button
};

class EachLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EachLayout, HasItsKindsRowsValvesLinesAndReset) {
    const LayoutCase& c = GetParam();
    const DirectLayout* layout = DetectorDirectLayout(c.kind);
    ASSERT_NE(layout, nullptr);
    EXPECT_STREQ(layout->caption, c.caption);
    EXPECT_STREQ(layout->objectName, c.objectName);
    EXPECT_EQ(RowCaptions(*layout), c.rows);
    EXPECT_EQ(ValveOutputs(*layout), c.valves);
    EXPECT_EQ(layout->lines.size(), c.lines);
    // A reset caption is checked only where the layout can upload default tables.
    EXPECT_EQ(layout->uploadDefaults != nullptr, *c.reset != '\0');
    if (*c.reset != '\0') {
        EXPECT_STREQ(layout->resetCaption, c.reset);
    }
    // The window uses the kind's own command set.
    EXPECT_EQ(layout->commands, DetectorCommandSet(c.kind));
    for (const DirectValve& valve : layout->valves)
        EXPECT_EQ(valve.onAtStart, valve.output == 5 || valve.output == 7) << "output " << valve.output;
}

const std::vector<std::string> kFlameRows{"Hydrogen", "Air", "Make-up N2", "Temperature"};

// The PDD has no valves and a single line; the ECD and TCD have three lines and the others five.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EachLayout,
    ::testing::Values(
        LayoutCase{dk::kFid, "FID Direct commands", "frmFIDDirectCommands", kFlameRows, {1, 2, 3, 5, 6, 7}, 5,
                   "Reset calibration tables to default"},
        LayoutCase{dk::kNpd, "NPD Direct commands", "frmNPDDirectCommands", kFlameRows, {1, 2, 3, 5, 6, 7}, 5,
                   "Reset calibration tables to default"},
        LayoutCase{dk::kGdi, "GDI Direct commands", "frmGDIDirectCommands",
                   {"Gas 1 : Helium", "Gas 2 : Helium", "Gas 3 : Helium", "Temperature"}, {0, 5, 6, 7}, 5,
                   "Reset calibration tables to default"},
        LayoutCase{dk::kEcd, "ECD Direct commands", "frmECDDirectCommands", {"Make-up", "Temperature"},
                   {3, 5, 6, 7}, 3, "Reset calibration table to default"},
        LayoutCase{dk::kTcd, "TCD Direct commands", "frmTCDDirectCommands", {"Make-up", "Temperature"},
                   {0, 5, 6, 7}, 3, "Reset calibration table to default"},
        LayoutCase{dk::kFpd, "FPD Direct commands", "frmFPDDirectCommands",
                   {"Hydrogen", "Air", "Temperature", "Temperature 2"}, {1, 2, 3, 5, 6, 7}, 5,
                   "Reset calibration tables to default"},
        LayoutCase{dk::kPdd, "PDD Direct commands", "frmPDDDirectCommands", {"Temperature"}, {}, 1, ""}));

TEST(DetectorDirectLayouts, OnlyDetectorKindsWithCommandsHaveAWindow) {
    EXPECT_EQ(DetectorDirectLayout(0), nullptr);
    // The PID, and numbers outside the known kinds, get no window.
    EXPECT_EQ(DetectorDirectLayout(6), nullptr) << "the PID has no command set";
    EXPECT_EQ(DetectorDirectLayout(9), nullptr);
    // The ECD never switches its make-up off; the TCD's 0 does.
    EXPECT_EQ(DetectorDirectLayout(dk::kEcd)->rows[0].values.front(), 2);
    EXPECT_EQ(DetectorDirectLayout(dk::kTcd)->rows[0].values,
              (std::array<double, kDirectRowValues>{0, 0.5, 1, 1.5, 2, 3, 4, 5}));
    // The FPD's fourth row drives the second heater zone.
    EXPECT_EQ(DetectorDirectLayout(dk::kFpd)->rows[3].channel.value, static_cast<int>(DetectorChannel::HeaterZone2));
}

TEST(DetectorDirectCommands, NpdSevenAndAHalfSwitchesHydrogenOnThenWritesTheSetpoint) {
    DetectorJig b;
    // Side 1 is the back detector.
    Window w(b, dk::kNpd, 1);
    // The first tick does the set-up; clearing afterwards keeps its frames out of the count.
    NextTick(b);
    b.peers.s.peer.ClearSent();

    // Row 0 is Hydrogen; button 6 is 7.5 ml/min.
    w.commands.ChannelButton(0, 6);

    std::vector<std::pair<int, int>> writes;  // type, address
    for (const SentCommand& frame : b.peers.s.peer.Sent())
        if (frame.group == 0x20 && (frame.type == 0x04 || frame.type == 0x02))
            writes.emplace_back(frame.type, frame.address);
    ASSERT_FALSE(writes.empty());
    // The on-state is written before the set-point, at the back NPD's address 07.
    EXPECT_EQ(writes.front(), std::make_pair(0x04, 0x07)) << "on-state first, at the back NPD";
    EXPECT_EQ(writes.back(), std::make_pair(0x02, 0x07));
    float setpoint = 0;
    ASSERT_EQ(DetectorRead(b.gc, dk::kNpd, ChannelOp::ReadSetpoint, DetectorChannel::Gas1, 1, setpoint), 0);
    EXPECT_FLOAT_EQ(setpoint, 7.5f);
    // An empty status line means the module confirmed the setting.
    EXPECT_EQ(w.commands.StatusLine(), "");
}

TEST(DetectorDirectCommands, FirstTickSwitchesTheRelaysInOrderThenSetsTheParameters) {
    DetectorJig b;
    // The jig starts at 0x4E, both on the bench and in the session's record.
    b.bench->GetBench().SetJigOutputs(0x4E);
    b.session.JigOutputs = 0x4E;
    Window w(b, dk::kFid);
    EXPECT_TRUE(b.RelayLines().empty()) << "nothing before the first tick";

    NextTick(b);

    std::vector<std::string> writes;
    for (const std::string& line : b.RelayLines())
        if (line.rfind("!002", 0) == 0)
            writes.push_back(line.substr(4));
    // 7 on, 5 on, then 0, 1, 2, 3, 4 and 6 off.
    EXPECT_EQ(writes, (std::vector<std::string>{"CE", "EE", "EE", "EC", "E8", "E0", "E0", "A0"}));
    EXPECT_TRUE(w.commands.ValveOn(7));
    EXPECT_FALSE(w.commands.ValveOn(6));

    std::vector<std::pair<int, int>> parameters;  // group, type
    for (const SentCommand& frame : b.peers.s.peer.Sent())
        if (frame.type == 0x13 || frame.type == 0x15 || frame.type == 0x17)
            if (parameters.empty() || parameters.back() != std::make_pair(frame.group, frame.type))
                parameters.emplace_back(frame.group, frame.type);
    EXPECT_EQ(parameters, (std::vector<std::pair<int, int>>{{0x20, 0x13}, {0x20, 0x15}, {0x28, 0x13}, {0x28, 0x15},
                                                            {0x30, 0x13}, {0x30, 0x15}, {kHeaterGroup, 0x17},
                                                            {kHeaterGroup, 0x15}}))
        << "parameter A then B of each gas; the heater's B then A";
    float paramA = 0;
    ASSERT_EQ(DetectorRead(b.gc, dk::kFid, ChannelOp::ReadParamA, DetectorChannel::Heater, 0, paramA), 0);
    // The set-up gave the heater a parameter A of 0.1.
    EXPECT_FLOAT_EQ(paramA, 0.1f);
}

TEST(DetectorDirectCommands, FpdSetsUpBothHeaterZones) {
    DetectorJig b;
    Window w(b, dk::kFpd);
    NextTick(b);
    // Right after the set-up, the first tick reads its first line.
    EXPECT_EQ(b.peers.s.peer.Sent().back().group, 0x20) << "the first line read after the set-up";
    for (const DetectorChannel zone : {DetectorChannel::Heater, DetectorChannel::HeaterZone2}) {
        float paramA = 0;
        float paramB = 0;
        ASSERT_EQ(DetectorRead(b.gc, dk::kFpd, ChannelOp::ReadParamA, zone, 0, paramA), 0);
        ASSERT_EQ(DetectorRead(b.gc, dk::kFpd, ChannelOp::ReadParamB, zone, 0, paramB), 0);
        EXPECT_FLOAT_EQ(paramA, 0.1f);
        EXPECT_FLOAT_EQ(paramB, 1.0f);
    }
}

// The flow line: the correction note follows the reading while every gas
// is helium, where the kind has one.
struct NoteCase {
    int kind;
    bool helium;
    const char* note;
};

class FlowLine : public ::testing::TestWithParam<NoteCase> {};

TEST_P(FlowLine, EndsWithTheKindsHeliumNote) {
    const NoteCase& c = GetParam();
    DetectorJig b;
    b.session.UseHeliumForAllDetGas = c.helium;
    Window w(b, c.kind);
    const int line = w.commands.LineCount() - 1;
    // One tick per line, so line + 1 ticks bring the mark to the last line.
    for (int tick = 0; tick <= line; ++tick)
        NextTick(b);
    ASSERT_EQ(w.commands.MarkedLine(), line);
    const std::string& text = w.commands.LineText(line);
    EXPECT_EQ(text.rfind("F ext ref. ml/min:", 0), 0u) << text;
    const std::string note = c.note;
    ASSERT_GE(text.size(), note.size());
    EXPECT_EQ(text.substr(text.size() - note.size()), note);
    // GDI and TCD lines get no note even when every gas is helium.
    EXPECT_EQ(text.find("Should be") != std::string::npos, !note.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FlowLine,
    ::testing::Values(NoteCase{dk::kFid, true, "\r\rShould be corrected by\r*2 for H2, *.90 for N2, *.90 for Air"},
                      NoteCase{dk::kFid, false, ""},
                      NoteCase{dk::kEcd, true, "\r\rShould be corrected by\r*2 for H2, *.90 for N2, *.90 for Air"},
                      NoteCase{dk::kFpd, true, "\r\rShould be corrected by\r*2 for H2, *.90 for Air"},
                      NoteCase{dk::kGdi, true, ""}, NoteCase{dk::kTcd, true, ""}));

TEST(DetectorDirectCommands, LinesShowSetpointZeroWhileOffAndKeepTheirReadingsForThePlot) {
    DetectorJig b;
    Window w(b, dk::kTcd);
    // The TCD's row values are 0, 0.5, 1, 1.5, ...; button 3 is 1.5 ml/min.
    w.commands.ChannelButton(0, 3);  // 1.5 ml/min
    // 0x96 = 150, read back as 1.5 ml/min.
    b.Module(dk::kTcd).Set(0x20, 0x07, "0096");  // actual 1.5
    NextTick(b);
    EXPECT_EQ(w.commands.LineText(0), "Make up Set ml/min: 1.5 Act: 1.5");

    w.commands.ChannelButton(0, 0);
    for (int tick = 0; tick < 3; ++tick)
        NextTick(b);
    // The set-point shows 0 once the channel is off, while the actual reading is shown as
    // received.
    EXPECT_EQ(w.commands.LineText(0), "Make up Set ml/min: 0 Act: 1.5");

    const ReadoutHistory::Points* actual = w.commands.History().Find("Make-up");
    const ReadoutHistory::Points* setpoint = w.commands.History().Find("Make-up set-point");
    ASSERT_NE(actual, nullptr);
    ASSERT_NE(setpoint, nullptr);
    // Two set-point points: 1.5 from the first reading of the line and 0 from the second.
    ASSERT_EQ(setpoint->size(), 2u);
    EXPECT_EQ(setpoint->front().second, 1.5);
    EXPECT_EQ(setpoint->back().second, 0.0);
    EXPECT_GT(setpoint->back().first - setpoint->front().first, 5.9) << "seconds since the window opened";
    EXPECT_EQ(w.commands.TraceName(1), "Temperature");
    EXPECT_EQ(w.commands.TraceName(2), "F ext ref. ml/min");
    // The literal is split so that C is not read as part of the \xBA hex escape.
    EXPECT_EQ(LineUnit(DetectorDirectLayout(dk::kTcd)->lines[1]), "\xBA" "C");
}

TEST(DetectorDirectCommands, PddRefreshesItsOneLineEveryTick) {
    DetectorJig b;
    Window w(b, dk::kPdd);
    for (int tick = 0; tick < 3; ++tick) {
        NextTick(b);
        EXPECT_EQ(w.commands.MarkedLine(), 0);
    }
    EXPECT_EQ(w.commands.LineText(0).rfind("T Set \xBA" "C: 0 Act:", 0), 0u) << w.commands.LineText(0);
    // Even with an answer queued, no question is asked.
    b.op.Answer(Reply::Ok);
    w.commands.ResetTables();
    EXPECT_TRUE(b.op.History().empty()) << "the PDD has no tables to reset";
}

// "Reset calibration tables to default": the linear table of each gas
// channel's sheet, asked the kind's way.
struct ResetCase {
    int kind;
    int side;
    // Each gas channel with the sheet its default table comes from.
    std::vector<std::pair<DetectorChannel, int>> uploads;  // channel, sheet
    // calling and retry describe the message boxes the kind uses: whether they call back, and the
    // retry box's buttons.
    bool calling;
    Buttons retry;
};

class ResetTables : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetTables, UploadsEachGasChannelsSheet) {
    const ResetCase& c = GetParam();
    DetectorJig b;
    Window w(b, c.kind, c.side);
    // The last sheet fails once, so the first round fails and the retry succeeds.
    b.tables.failing[c.uploads.back().second] = 1;  // the last sheet fails once
    // One Ok for the confirmation and one for the retry question.
    b.op.Answer(Reply::Ok).Answer(Reply::Ok);
    w.commands.ResetTables();

    // The first round stops at the failing sheet; the second asks them all.
    std::vector<int> expected;
    for (const auto& [channel, sheet] : c.uploads) {
        expected.push_back(sheet);
        // For the GDI every channel uses sheet 6, so the first round stops after one sheet:
        // expected is {6, 6, 6, 6}.
        if (sheet == c.uploads.back().second)
            break;
    }
    for (const auto& [channel, sheet] : c.uploads)
        expected.push_back(sheet);
    EXPECT_EQ(b.tables.asked, expected);
    for (const auto& [channel, sheet] : c.uploads) {
        CalibrationTable table{};
        // After the retry, every channel holds its sheet's table.
        ASSERT_EQ(ReadDetectorCalTable(b.gc, c.kind, channel, c.side, table), 0);
        EXPECT_EQ(table, SheetTables::Of(sheet)) << "sheet " << sheet;
    }
    ASSERT_EQ(b.op.History().size(), 2u);
    const Message& confirm = b.op.History()[0].message;
    const Message& retry = b.op.History()[1].message;
    EXPECT_EQ(confirm.buttons, Buttons::OkCancel);
    EXPECT_EQ(confirm.callsBack, c.calling);
    EXPECT_EQ(retry.text,
              "Sorry an error was encountered while downloading the default calibration tables\r\r"
              "Doyou want to try again?");
    EXPECT_EQ(retry.buttons, c.retry);
    EXPECT_EQ(retry.callsBack, c.calling);
    EXPECT_EQ(w.commands.StatusLine(), "Default Calibration tables uploaded.");
    // Refreshing resumes after the reset.
    EXPECT_TRUE(w.commands.Refreshing());
}

using C = DetectorChannel;
INSTANTIATE_TEST_SUITE_P(
    Kinds, ResetTables,
    ::testing::Values(ResetCase{dk::kFid, 0, {{C::Gas1, 4}, {C::Gas2, 5}, {C::Gas3, 6}}, false, Buttons::OkCancel},
                      ResetCase{dk::kNpd, 1, {{C::Gas1, 7}, {C::Gas2, 8}, {C::Gas3, 9}}, false, Buttons::OkCancel},
                      ResetCase{dk::kGdi, 0, {{C::Gas1, 6}, {C::Gas2, 6}, {C::Gas3, 6}}, false, Buttons::OkCancel},
                      ResetCase{dk::kEcd, 1, {{C::Gas1, 10}}, false, Buttons::OkCancel},
                      ResetCase{dk::kTcd, 0, {{C::Gas1, 11}}, true, Buttons::Ok},
                      ResetCase{dk::kFpd, 0, {{C::Gas1, 4}, {C::Gas2, 5}}, true, Buttons::Ok}));

TEST(DetectorDirectCommands, DefaultTableUploadNamesEachGasAndTheKind) {
    DetectorJig b;
    std::vector<std::string> statuses;
    b.peers.s.link.Respond([&](const std::string& sent) {
        // Records each change of status text as frames go out.
        if (statuses.empty() || statuses.back() != b.session.StatusText)
            statuses.push_back(b.session.StatusText);
        return b.peers.s.peer.Answer(sent);
    });
    ASSERT_EQ(UploadDetectorDefaultTables(b.gc, dk::kNpd, 0, b.tables), 0);
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses[0].rfind("Sending Hydrogen default calibration table to NPD", 0), 0u) << statuses[0];
    EXPECT_EQ(statuses.back().rfind("Sending Nitrogen Flow default calibration table to NPD", 0), 0u);
    EXPECT_EQ(b.session.StatusText, "Default Calibration tables uploaded.");
    // The PDD has no gas tables, so the upload is refused.
    EXPECT_EQ(UploadDetectorDefaultTables(b.gc, dk::kPdd, 0, b.tables), -1);
}

TEST(DetectorDirectCommands, ASettingTheModuleDoesNotConfirmShowsInTheStatusLine) {
    DetectorJig b;
    Window w(b, dk::kFid);
    NextTick(b);
    b.session.RetryCount = 2;
    // The module now answers every write with 0000, so each setting reads back as 0.
    b.Module(dk::kFid).OnWrite([](const std::string&) { return std::string("0000"); });
    // Two tries, then the failure is reported in the status line, not in a message.
    w.commands.ChannelButton(0, 3);  // 15 ml/min, read back as 0
    EXPECT_EQ(w.commands.StatusLine(), "Hydrogen 15: the module did not confirm the setting.");
    b.Module(dk::kFid).OnWrite(nullptr);
    w.commands.ChannelButton(0, 3);
    EXPECT_EQ(w.commands.StatusLine(), "") << "the next command that works clears it";
}

TEST(DetectorDirectCommands, SilentModuleLosesTheLinkAndPutsTheJigBackAsFound) {
    DetectorJig b;
    b.bench->GetBench().SetJigOutputs(0x4E);
    b.session.JigOutputs = 0x4E;
    Window w(b, dk::kEcd);
    NextTick(b);
    // The same A0 the FID's set-up ends with.
    EXPECT_EQ(b.Jig(), 0xA0) << "the first tick's set-up";
    b.peers.s.peer.Unplug(AddressForSide(DetectorCommandSet(dk::kEcd)->Address(), 0));
    NextTick(b);
    // The first tick after the unplug reads the temperature line and misses.
    EXPECT_EQ(w.commands.StatusLine(), "No reading of Temperature.");
    EXPECT_FALSE(w.commands.LinkLost()) << "one miss may be a disturbed frame";
    // This tick neither counts as a miss nor clears the earlier one.
    NextTick(b);  // the meter line asks no module
    NextTick(b);
    // The second miss on a module line loses the link.
    EXPECT_TRUE(w.commands.LinkLost());
    EXPECT_EQ(w.closes, 1);
    EXPECT_FALSE(w.commands.Refreshing());
    // The relays go back to the 0x4E the window found, not to the set-up's A0.
    EXPECT_EQ(b.Jig(), 0x4E) << "the relays as the window found them";
    // One message, the link-lost text.
    EXPECT_EQ(b.op.MessageTexts(), std::vector<std::string>{kDirectLinkLostText});
}

}  // namespace
}  // namespace benchcal
