/*
 * Describes the auxiliary modules' direct-command windows as constant DirectLayout tables for the
 * shared direct-command window. The tables hold preset rows per channel, live read-back lines,
 * valves, jig steps, set-up writes and buttons wired to callbacks. The pressure layout also
 * uploads default tables, the temperature layout has three curve buttons and the AOI layout drives
 * outputs and runs the Start Out check. The curve buttons write a B then an A coefficient per
 * channel; the transfer-line curve needs the session's password first.
 */
#include "auxiliary/aux_direct_commands.h"

#include "auxiliary/CalibValid_AOI.h"
#include "auxiliary/ExtPressureModule.h"
#include "auxiliary/ExtTempFunctions.h"
#include "auxiliary/GCAOIGlb.h"
#include "bench/relay_box.h"
#include "core/session.h"
#include "workbook/gas_tables.h"

namespace benchcal {

namespace {

using Values = std::array<double, kDirectRowValues>;

// --- Auxiliary pressure ---------------------------------------------------------

constexpr Values kPressures{0, 10, 20, 50, 100, 250, 500, 1000};
// Each row is a channel index, a caption and its eight preset values; all three channels share one
// list.
constexpr std::array<DirectRow, 3> kPressureRows{{{0, "Channel 1", kPressures},
                                                  {1, "Channel 2", kPressures},
                                                  {2, "Channel 3", kPressures}}};
// The fourth line reads the external pressure meter instead of a module channel, so it gives no
// channel index.
constexpr std::array<DirectLine, 4> kPressureLines{{{LineSource::Channel, "P Set kPa:", 0},
                                                    {LineSource::Channel, "P Set kPa:", 1},
                                                    {LineSource::Channel, "P Set kPa:", 2},
                                                    {LineSource::PressureMeter, "P ext ref. kPa:"}}};
constexpr std::array<DirectValve, 5> kPressureValves{{
    {kCarrierInOutput, "Solenoid valve for Carrier Helium IN", true},
    {kPurgeOutOutput, "Solenoid valve for Purge OUT", false},
    {kSplitOutOutput, "Solenoid valve for Split OUT", true},
    {kFlowMeterOutput, "Solenoid valve for J&W flow meter", false},
    {kExhaustOutput, "Solenoid valve to Exhaust", true},
}};
constexpr std::array<JigStep, 8> kPressureJig{
    {{0, true}, {1, false}, {2, false}, {3, false}, {5, true}, {4, false}, {6, false}, {7, true}}};
// Channel by channel: parameter A to 0.1, then parameter B to 1, for channels 0, 1 and 2.
constexpr std::array<ModuleWrite, 6> kPressureSetUp{ParamA(0, 0.1), ParamB(0, 1), ParamA(1, 0.1),
                                                    ParamB(1, 1),   ParamA(2, 0.1), ParamB(2, 1)};

// Adapts the table upload to the layout's callback, taking the side and tables from the context.
int UploadPressureDefaults(const DirectContext& c) { return UploadAuxPressureDefaultTables(c.gc, c.side, c.tables); }

const DirectLayout kPressure{.caption = "Aux Pressure module -  Direct commands",
                             .commands = &AuxPressureCommands(),
                             .rows = kPressureRows,
                             .lines = kPressureLines,
                             .valves = kPressureValves,
                             .jigSetUp = kPressureJig,
                             .setUpWrites = kPressureSetUp,
                             .switchOnFirst = false,
                             .uploadDefaults = UploadPressureDefaults,
                             .plainQuestions = true};

// --- Auxiliary temperature ------------------------------------------------------

constexpr Values kTemperatures{0, 50, 60, 70, 80, 90, 100, 120};
constexpr std::array<DirectRow, 2> kTemperatureRows{{{0, "Temperature Channel 1", kTemperatures},
                                                     {1, "Temperature Channel 2", kTemperatures}}};
constexpr std::array<DirectLine, 2> kTemperatureLines{{{LineSource::Channel, "T Set C:", 0, "Off"},
                                                       {LineSource::Channel, "T Set C:", 1, "Off"}}};
// The last field is the index TemperatureCurveButton receives: 0, 1 or 2.
constexpr std::array<DirectAction, 3> kCurveButtons{{{"cmdTSpecial(0)", "T1/T2d", false, TemperatureCurveButton, 0},
                                                     {"cmdTSpecial(1)", "T1s", false, TemperatureCurveButton, 1},
                                                     {"cmdTSpecial(2)", "T2s", false, TemperatureCurveButton, 2}}};

const DirectLayout kTemperature{.caption = "Aux Temperature module -  Direct commands",
                                .commands = &AuxTemperatureCommands(),
                                .rows = kTemperatureRows,
                                .lines = kTemperatureLines,
                                .switchOnFirst = false,
                                .actions = kCurveButtons,
                                .actionsFrame = "Temperature curve"};

// Title of both the password dialog and the transfer-line warning.
constexpr const char* kCurveTitle = "Quill Aux Temp calibration";

// The pair of coefficients sent by WriteTempCurveB and WriteTempCurveA.
struct Curve {
    double b;
    double a;
};
// Used for every channel by the "T1/T2d" button.
constexpr Curve kDefaultCurve{0, 10000};
// Written to one channel only, by "T1s" or "T2s".
constexpr Curve kTransferLineCurve{655360, 14050};

// Both writes are made whatever the first gave; true when both confirmed.
bool WriteCurve(const DirectContext& c, int channel, const Curve& curve) {
    const bool b = WriteTempCurveB(c.gc, c.side, channel, curve.b) == 0;
    const bool a = WriteTempCurveA(c.gc, c.side, channel, curve.a) == 0;
    return a && b;
}

// Hidden text entry of up to 64 characters, compared exactly with the session's TempCurvePassword.
bool PasswordGiven(const DirectContext& c) {
    ValueRequest request;
    request.caption = kCurveTitle;
    request.generalLabel = "Password:";
    request.inputLabel = "";
    request.unit = "";
    request.check = InputCheck::Text;
    request.maxLength = 64;
    request.hidden = true;
    const ValueReply reply = c.session.op.EnterValue(request);
    // A cancelled entry gives no password, which is a wrong one.
    if (reply.accepted && reply.text == c.session.TempCurvePassword)
        return true;
    // Shown both for a wrong entry and for a cancelled one.
    c.session.op.Ask({"Sorry, the password is wrong!!!!", c.session.ModeTitle, Buttons::Ok, Icon::Critical});
    return false;
}

// --- Analog output interface ------------------------------------------------------

constexpr Values kVolts{0, 0.2, 0.5, 1, 2, 2.5, 5, 10};
// The preset voltages span 0 to 10 V, the outputs' range; values carry the " V" unit.
constexpr std::array<DirectRow, 4> kOutputRows{{{0, "D/A Channel #1", kVolts, true, " V"},
                                                {1, "D/A Channel #2", kVolts, true, " V"},
                                                {2, "D/A Channel #3", kVolts, true, " V"},
                                                {3, "D/A Channel #4", kVolts, true, " V"}}};
// Four lines read back the outputs; the fifth reads the voltage meter and has no channel (-1).
constexpr std::array<DirectLine, 5> kOutputLines{{{LineSource::Output, "Channel #1   D/A OUT:", 0, nullptr, " V"},
                                                  {LineSource::Output, "Channel #2   D/A OUT:", 1, nullptr, " V"},
                                                  {LineSource::Output, "Channel #3   D/A OUT:", 2, nullptr, " V"},
                                                  {LineSource::Output, "Channel #4   D/A OUT:", 3, nullptr, " V"},
                                                  {LineSource::VoltageMeter, "V Meter ref.:", -1, nullptr, " V", 4}}};
// The relay off, every output's control byte 1.
constexpr std::array<ModuleWrite, 5> kOutputSetUp{Off(kAoiStartOutChannel), On(0), On(1), On(2), On(3)};
// The caption text is kept as the window shows it.
constexpr std::array<DirectAction, 1> kStartOutButton{
    {{"cmdCheckStartOut", "Check Start Otput", true, CheckStartOutButton}}};

// Unwraps ChannelId to its plain number; SetDacOutput takes the voltage before the channel.
void DriveOutput(const DirectContext& c, ChannelId channel, double volts) { SetDacOutput(c.gc, volts, channel.value); }

// No valves, jig steps or default upload: the AOI window only sets up, drives and checks outputs.
const DirectLayout kAoi{.caption = "AOI Direct commands",
                        .commands = &AoiCommands(),
                        .rows = kOutputRows,
                        .lines = kOutputLines,
                        .setUpWrites = kOutputSetUp,
                        .drive = DriveOutput,
                        .actions = kStartOutButton};

}  // namespace

const DirectLayout& AuxPressureDirectLayout() { return kPressure; }
const DirectLayout& AuxTemperatureDirectLayout() { return kTemperature; }
const DirectLayout& AoiDirectLayout() { return kAoi; }

// Index 0 needs no password; indices 1 and 2 do.
void TemperatureCurveButton(const DirectContext& c, int index) {
    Session& s = c.session;
    if (index == 0) {
        bool confirmed = true;
        // All B coefficients first, then all A. Each write comes before "&& confirmed", so every
        // write is attempted after a failure; with two channels that is always four writes.
        for (int channel = 0; channel < kAuxTemperatureChannels; ++channel)
            confirmed = WriteTempCurveB(c.gc, c.side, channel, kDefaultCurve.b) == 0 && confirmed;
        for (int channel = 0; channel < kAuxTemperatureChannels; ++channel)
            confirmed = WriteTempCurveA(c.gc, c.side, channel, kDefaultCurve.a) == 0 && confirmed;
        // On any failed write no message is shown at all.
        if (confirmed)
            s.op.Ask({"Ok, set Temperature curve to default!!!!", s.ModeTitle, Buttons::Ok, Icon::Information});
        return;
    }
    if (!PasswordGiven(c))
        return;
    // The warning offers only Ok, so the operator cannot back out after the password.
    s.op.Ask({"Warning, this function is ONLY for Norden Transfer line curve calibration.\r\n\r\n"
              "Please use T1/T2 (d) to set default Aux Temp curve\r\n"
              "and use T1s or T2s to set the Quill temp calibration curve",
              kCurveTitle, Buttons::Ok});
    // Index 1 writes channel 0, index 2 channel 1.
    if (WriteCurve(c, index - 1, kTransferLineCurve))
        s.op.Ask({"Ok, set Temperature curve for Quill!!!!", s.ModeTitle, Buttons::Ok, Icon::Information});
}

void CheckStartOutButton(const DirectContext& c, int) {
    Session& s = c.session;
    // ProcedureRun needs a gas-tables book; this one exists only for the call.
    workbook::frmExcelGasTables unusedBook(s);
    // Index 0: the AOI has a single position.
    ProcedureRun run{s, c.gc, c.ports, unusedBook, AoiCommands(), 0};
    const bool passed = CheckStartOut(run) == 0;
    // CheckStartOut leaves its outcome text in StatusText; the icon follows whether it returned 0.
    s.op.Ask({s.StatusText, s.TitleText, Buttons::Ok, passed ? Icon::Information : Icon::Critical});
    // Cleared so the next status shown does not repeat this result.
    s.StatusText.clear();
}

}  // namespace benchcal
