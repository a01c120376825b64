// The auxiliary modules' direct commands without their windows, on the
// virtual bench: each layout's first tick and read-out lines, the value
// buttons, the pressure module's default tables, the temperature curves
// behind their password and the interface's Start Out check.
#include <QDate>

#include <gtest/gtest.h>

#include <cmath>

#include "aux_bench.h"
#include "auxiliary/ExtPressureModule.h"
#include "auxiliary/ExtTempFunctions.h"
#include "auxiliary/GCAOIGlb.h"
#include "auxiliary/aux_direct_commands.h"
#include "inlets/gas_table_source.h"

namespace benchcal::testing {
namespace {

// Holds a DirectCommands over the bench's workbook tables and starts it at once. tables is
// declared first, so it is built before commands takes a reference to it.
struct Window {
    Window(AuxBench& b, const DirectLayout& layout, int index)
        : tables(*b.book), commands(b.session, *b.gc, *b.ports, tables, layout, index) {
        // A fixed day keeps anything the commands date independent of the day the test runs.
        commands.SetToday([] { return QDate(2026, 12, 13); });
        commands.Start();
    }
    WorkbookLinearTables tables;
    DirectCommands commands;
};

// Each step moves the virtual clock by kDirectTickMs.
void Ticks(AuxBench& b, int n) {
    for (int i = 0; i < n; ++i)
        b.clock.Advance(kDirectTickMs);
}

// Counts frames from index from onward that match address, group and type. Passing a size taken
// earlier counts only what a later action sent.
int Frames(AuxBench& b, int address, int group, int type, std::size_t from = 0) {
    int n = 0;
    const auto& sent = b.link->Sent();
    for (std::size_t i = from; i < sent.size(); ++i)
        n += sent[i].address == address && sent[i].group == group && sent[i].type == type;
    return n;
}

// The jig starts at 0x5E, the bitwise opposite of 0xA1, so any output the first tick failed to set
// would show. Index 1 is the second pressure module at 0x55, whose channels are groups 0x20, 0x24
// and 0x28.
TEST(AuxPressureDirect, FirstTickSetsTheJigAndAButtonWritesTheSetpointThenSwitchesOn) {
    AuxBench b;
    b.bench->GetBench().SetJigOutputs(0x5E);
    b.session.JigOutputs = 0x5E;
    Window w(b, AuxPressureDirectLayout(), 1);
    Ticks(b, 1);
    // 0xA1 sets bits 0, 5 and 7, i.e. outputs 1, 6 and 8 counting from one.
    EXPECT_EQ(b.bench->GetBench().JigOutputs(), 0xA1) << "V1, V6 and V8 on, the rest off";
    for (int group : {0x20, 0x24, 0x28})
        EXPECT_EQ(Frames(b, 0x55, group, 0x13), 1) << "parameter A of group " << group;
    float a = 0;
    ASSERT_EQ(AuxPressureCommands().Read(*b.gc, ChannelOp::ReadParamA, 1, 2, a), 0);
    EXPECT_FLOAT_EQ(a, 0.1f);

    const std::size_t before = b.link->Sent().size();
    w.commands.ChannelButton(1, 4);  // 100 kPa on the second channel
    // Even types are writes and odd ones reads. The button's writes on group 0x24 open with the
    // set-point and close with switching the channel on.
    std::vector<int> types;
    for (std::size_t i = before; i < b.link->Sent().size(); ++i)
        if (b.link->Sent()[i].group == 0x24 && b.link->Sent()[i].type % 2 == 0)
            types.push_back(b.link->Sent()[i].type);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), 0x02) << "the set-point first";
    EXPECT_EQ(types.back(), 0x04);
    Ticks(b, 4);
    EXPECT_EQ(w.commands.LineText(1).rfind("P Set kPa: 100 Act:", 0), 0u) << w.commands.LineText(1);
    EXPECT_EQ(w.commands.LineText(0).rfind("P Set kPa: 0 Act:", 0), 0u) << w.commands.LineText(0);
    EXPECT_EQ(w.commands.LineText(3).rfind("P ext ref. kPa:", 0), 0u) << w.commands.LineText(3);
}

// Each channel is first marked 1 % above linear, so any channel the reset skipped would not
// compare equal. The queued Ok answers the reset's single message.
TEST(AuxPressureDirect, ResetPutsTheLinearTableInEveryChannel) {
    AuxBench b;
    for (int channel = 0; channel < 3; ++channel)
        b.MarkTable(0, channel);
    Window w(b, AuxPressureDirectLayout(), 0);
    b.op.Answer(Reply::Ok);
    w.commands.ResetTables();
    EXPECT_EQ(b.session.StatusText, "Default Calibration tables uploaded.");
    CalibrationTable linear{};
    ASSERT_TRUE(w.tables.LinearTable(kAuxPressureSheet, linear));
    // The module keeps whole hundredths of a kPa.
    for (float& entry : linear)
        entry = std::round(entry);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(b.ModuleTable(0, channel), linear) << "channel " << channel;
    ASSERT_EQ(b.op.History().size(), 1u);
    EXPECT_FALSE(b.op.History()[0].message.callsBack);
}

// Heater 1 of the second module sits at 25.3 without noise, so its read-out is exact. Without a
// written set-point the line shows Off.
TEST(AuxTemperatureDirect, ChannelsOffReadOffAndTheFirstTickSendsNothing) {
    AuxSetup setup;
    setup.temperature2 = R"("heaters": {"1": {"ambient": 25.3, "noise": 0}})";
    AuxBench b(setup);
    Window w(b, AuxTemperatureDirectLayout(), 1);
    const std::size_t before = b.link->Sent().size();
    Ticks(b, 1);
    EXPECT_EQ(w.commands.LineText(0), "T Set C:Off Act: 25.3");
    for (std::size_t i = before; i < b.link->Sent().size(); ++i)
        EXPECT_EQ(b.link->Sent()[i].type % 2, 1) << "reads only";
    w.commands.ChannelButton(1, 5);  // 90 °C on channel 2
    // Two ticks after the button, the second line shows the new set-point.
    Ticks(b, 2);
    EXPECT_EQ(w.commands.LineText(1).rfind("T Set C: 90 Act:", 0), 0u) << w.commands.LineText(1);
}

// The transfer-line curve buttons ask for the password; anything but the
// configured one, exactly, sends nothing.
struct PasswordCase {
    const char* typed;  // nullptr: the entry is cancelled
    // The password configured in the session.
    const char* setting;
    // Whether the curve writes should follow.
    bool accepted;
};

// The cases vary letter case, add a trailing space, cancel the entry, and use a right word for the
// other setting.
TEST(AuxTemperatureDirect, CurveButtonsAskForTheConfiguredPasswordExactly) {
    const PasswordCase cases[] = {{"Quill", "Quill", true},  {"quill", "Quill", false}, {"QUILL", "Quill", false},
                                  {"Quill ", "Quill", false}, {nullptr, "Quill", false}, {"Quill", "Norden", false},
                                  {"Norden", "Norden", true}};
    // A fresh bench per case keeps one case's frames and messages out of the next.
    for (const PasswordCase& c : cases) {
        AuxBench b;
        b.session.TempCurvePassword = c.setting;
        Window w(b, AuxTemperatureDirectLayout(), 0);
        Ticks(b, 1);
        // The answer is queued before the button, so the entry the button opens takes it.
        if (c.typed != nullptr)
            b.op.Type(c.typed);
        else
            b.op.CancelEntry();
        const std::size_t before = b.link->Sent().size();
        w.commands.Action(1);  // "T1s"
        // Counts the channel-1 curve A and B writes (group 0x18) sent after the button.
        const int curveWrites = Frames(b, 0x50, 0x18, 0x1A, before) + Frames(b, 0x50, 0x18, 0x1C, before);
        const auto texts = b.op.MessageTexts();
        ASSERT_FALSE(b.op.History().empty());
        EXPECT_TRUE(b.op.History()[0].isEntry);
        EXPECT_TRUE(b.op.History()[0].request.hidden) << "what is typed is not shown";
        // The caption, and the confirmation in both accepted cases, keep the same word whatever
        // password is configured.
        EXPECT_EQ(b.op.History()[0].request.caption, "Quill Aux Temp calibration");
        if (c.accepted) {
            EXPECT_EQ(curveWrites, 2) << (c.typed ? c.typed : "cancel");
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(texts[1], "Ok, set Temperature curve for Quill!!!!");
        } else {
            // A rejected entry sends no frame at all, not merely no curve write.
            EXPECT_EQ(b.FramesSince(before), 0u) << (c.typed ? c.typed : "cancel");
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], "Sorry, the password is wrong!!!!");
        }
    }
}

// T2s puts 14050 and 655360 into channel 2 while channel 1 keeps 10000 and 0. The default button
// then restores channel 2 with one message and no password.
TEST(AuxTemperatureDirect, SecondChannelsCurveLeavesTheFirstAndTheDefaultNeedsNoPassword) {
    AuxBench b;
    Window w(b, AuxTemperatureDirectLayout(), 0);
    Ticks(b, 1);
    b.op.Type("Quill");
    w.commands.Action(2);  // "T2s"
    // b1 avoids shadowing the bench b.
    float a = 0, b1 = 0, a0 = 0, b0 = 0;
    ASSERT_EQ(ReadTempCurveA(*b.gc, 0, 1, a), 0);
    ASSERT_EQ(ReadTempCurveB(*b.gc, 0, 1, b1), 0);
    ASSERT_EQ(ReadTempCurveA(*b.gc, 0, 0, a0), 0);
    ASSERT_EQ(ReadTempCurveB(*b.gc, 0, 0, b0), 0);
    EXPECT_EQ(a, 14050.0f);
    EXPECT_EQ(b1, 655360.0f);
    EXPECT_EQ(a0, 10000.0f) << "channel 1 keeps its curve";
    EXPECT_EQ(b0, 0.0f);

    const std::size_t asked = b.op.History().size();
    w.commands.Action(0);  // "T1/T2d"
    ASSERT_EQ(b.op.History().size(), asked + 1) << "no password, one confirmation";
    EXPECT_EQ(b.op.History().back().message.text, "Ok, set Temperature curve to default!!!!");
    ASSERT_EQ(ReadTempCurveA(*b.gc, 0, 1, a), 0);
    ASSERT_EQ(ReadTempCurveB(*b.gc, 0, 1, b1), 0);
    EXPECT_EQ(a, 10000.0f);
    EXPECT_EQ(b1, 0.0f);
}

// Noise 0 makes the voltmeter read exact volts.
AuxSetup VoltageBench() {
    AuxSetup setup;
    setup.pressureMeter = R"("upper": "voltage", "noise": 0)";
    return setup;
}

// The first tick switches the relay off and writes each output's control byte once, groups 0x20 to
// 0x2C for outputs 1 to 4.
TEST(AoiDirect, AButtonDrivesItsOutputAndZeroesTheOthers) {
    AuxBench b(VoltageBench());
    Window w(b, AoiDirectLayout(), 0);
    Ticks(b, 1);
    EXPECT_EQ(Frames(b, 0x74, 0x30, 0x06), 1) << "the relay off";
    for (int group : {0x20, 0x24, 0x28, 0x2C})
        EXPECT_EQ(Frames(b, 0x74, group, 0x06), 1) << "the control byte of group " << group;
    EXPECT_EQ(ButtonCaption(AoiDirectLayout().rows[1], 6), "5 V");
    EXPECT_EQ(ButtonCaption(AoiDirectLayout().rows[1], 0), "0");
    // Column 6 is 5 V and column 0 is 0. The other three outputs are then read back at 0 V.
    w.commands.ChannelButton(1, 6);  // "5 V" of "D/A Channel #2"
    for (int channel = 0; channel < 4; ++channel) {
        float volts = -1;
        ASSERT_EQ(ReadDacOutput(*b.gc, channel, volts), 0);
        EXPECT_EQ(volts, channel == 1 ? 5.0f : 0.0f) << "channel " << channel;
    }
    // Five ticks refresh the output line and the meter line.
    Ticks(b, 5);
    EXPECT_EQ(w.commands.LineText(1), "Channel #2   D/A OUT: 5 V");
    EXPECT_EQ(w.commands.LineText(4), "V Meter ref.: 5 V") << "the cable's quarter, times 4";
}

// Without factory meters the check's button is hidden. On the jig it shows one information message
// under the session title.
TEST(AoiDirect, StartOutCheckOnlyWithTheJigAndItsOutcomeInAMessage) {
    AuxBench field(VoltageBench(), false);
    Window fieldWindow(field, AoiDirectLayout(), 0);
    EXPECT_FALSE(fieldWindow.commands.ActionShown(0));

    AuxBench b(VoltageBench());
    Window w(b, AoiDirectLayout(), 0);
    EXPECT_TRUE(w.commands.ActionShown(0));
    // The status is preset so that its clearing can be seen.
    b.session.StatusText = "before";
    w.commands.Action(0);
    ASSERT_EQ(b.op.History().size(), 1u);
    const Message& shown = b.op.History()[0].message;
    EXPECT_EQ(shown.text, "Start Out command test completed succesfully");
    EXPECT_EQ(shown.icon, Icon::Information);
    EXPECT_EQ(shown.title, b.session.TitleText);
    EXPECT_EQ(b.session.StatusText, "");
}

}  // namespace
}  // namespace benchcal::testing
