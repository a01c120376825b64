/*
 * Runs the auxiliary pressure module's procedures on the jig: a leak check, the calibration of
 * each pressure channel against the external pressure meter, a linearity check and the report.
 * CalibrateAuxPressure and ValidateAuxPressure put steps into a RunPlan, and the plan stops at the
 * first step that returns -1 with its text in StatusText. Each step sets the jig's valves with a
 * JigChange, whose first list is opened and second closed. It then drives one channel with Apply
 * or Write and waits for a stable reading with WaitModule. Calibration fills
 * run.book.MeasuredValues and fits them on the "Aux-P" sheet, then uploads through TableSwap and
 * keeps a copy of the sheet for that channel.
 */
#include "auxiliary/CalibValid_ExtP.h"

#include <algorithm>
#include <array>

#include "auxiliary/ExtPressureModule.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "inlets/calibration.h"
#include "procedures/run_plan.h"
#include "procedures/steps.h"
#include "procedures/table_swap.h"
#include "workbook/gas_tables.h"

namespace benchcal {

namespace {

namespace valve = jig_valve;

// The module's supply in, its outlet open to the exhaust; the detector
// gases, the purge outlet and the flow meter closed.
constexpr JigChange kOutletToExhaust{
    Valves({valve::kCarrierIn, valve::kSplitOut, valve::kExhaust}),
    Valves({valve::kHydrogenIn, valve::kAirIn, valve::kMakeupIn, valve::kPurgeOut, valve::kFlowMeter})};
// The outlet (split out) shut: the top cap seals the module.
constexpr JigChange kOutletShut{0, Valves({valve::kSplitOut})};
// Reopens the outlet once the valve test is over, so the pressure hold test starts from the
// exhaust-open layout that kOutletToExhaust sets.
constexpr JigChange kOutletOpen{Valves({valve::kSplitOut}), 0};
// Used only with factory meters at the start of calibration: the module vents through outlet and
// exhaust with its supply cut, then kSupplyOpen lets the supply back in.
constexpr JigChange kSupplyClosed{Valves({valve::kSplitOut, valve::kExhaust}), Valves({valve::kCarrierIn})};
constexpr JigChange kSupplyOpen{Valves({valve::kCarrierIn}), 0};

constexpr double kStartPressure = 200;     // kPa
constexpr double kMinSupplyPressure = 190;  // kPa the start must reach
constexpr double kLeftPressure = 10;       // kPa a calibrated channel is left at
constexpr double kValveLeakLimit = 2;      // kPa the closed valves may let in within a minute
constexpr double kMinHeldPressure = 150;   // kPa the sealed module must keep for four minutes
constexpr double kHoldLeakLimit = 2.5;     // kPa it may lose in the minute after
constexpr double kMinute = 60;
constexpr double kHoldSeconds = 240;

// The leak check always works on channel 0, shown one-based; unlike ChannelText it has a space
// after the colon.
constexpr const char* kLeakChannelText = "Ext P. Chan: 1";

// One Off write per channel, sent as a batch so only the channel switched on next is regulating.
constexpr std::array<ModuleWrite, kAuxPressureChannels> kAllOff{Off(0), Off(1), Off(2)};

// Channels are 0-based in code and one-based in text: channel 2 gives "Ext P. Chan:3".
std::string ChannelText(int channel) { return "Ext P. Chan:" + Str(channel + 1); }

std::string TimeoutText(const std::string& channel) { return "Timeout waiting pressure stability on " + channel; }

std::string LowSupplyText(const std::string& channel) {
    return "Please check inlet pressure on Ext Pressure module " + channel + ". Pressure is too low.";
}

std::string LeakText() { return std::string("Leak found on Aux Pressure module ") + kLeakChannelText + " modules"; }

// Every channel off, then the one under test on at the set-point.
bool StartChannel(AuxPressureRun& run, int channel, double setpoint) {
    // The && stops at a failed all-off batch, so the channel is never switched on with others
    // still running; then set-point, On and both parameters go in one batch.
    return Apply(run, Writes(kAllOff.begin(), kAllOff.end())) &&
           Apply(run, {Set(channel, setpoint), On(channel), ParamA(channel, 0), ParamB(channel, 1)});
}

// Builds the progress label from the lead and Str of the set-point, for example "Calibrating
// Pressure @" and 200 give "Calibrating Pressure @200kPa - Act. Ext Pressure.:" before the
// reading.
Progress ActualText(const std::string& lead, double setpoint) {
    return ProgressText(lead + Str(setpoint) + "kPa - Act. Ext Pressure.:", " kPa -");
}

const Progress kTightness = ProgressText("Testing general tightness - Act. Aux Pressure Module Press.:", " kPa -");

// --- Leak check -------------------------------------------------------------

// With every valve closed and the outlet shut, nothing may creep in.
bool ValvesHoldClosed(AuxPressureRun& run) {
    Session& s = run.session;
    s.StatusText = "Waiting pressure stability of the module Chan: 1";
    const SettleResult vented =
        WaitModule(run, 0, {10, 0.2, 360}, ProgressText("Checking valves leak - Act. Ext Pressure.:", " kPa -"),
                   TimeoutText(kLeakChannelText));
    // p0 is the vented baseline read after settling; p ends as the last reading Watch took during
    // the sealed minute.
    double p0 = 0;
    double p = 0;
    if (!vented.settled() || !ReadModuleActual(run, 0, p0) || !SwitchJig(run, kOutletShut) ||
        !Watch(run, kMinute, ModuleReader(run, 0), kTightness, p))
        return false;
    // A rise of more than 2 kPa fails: a baseline of 3.0 and a reading of 5.5 is a 2.5 kPa rise,
    // so the closed valves are leaking.
    if (p - p0 > kValveLeakLimit) {
        s.StatusText =
            "Leak found on Proportional valves of Aux Pressure module, one of the valve is leaking when "
            "electrically closed";
        return false;
    }
    return SwitchJig(run, kOutletOpen);
}

// Pressurised, sealed and left alone, the module keeps its pressure.
bool HoldsPressure(AuxPressureRun& run) {
    Session& s = run.session;
    // Channel 0 is driven to 200 kPa while the outlet is still open to the exhaust.
    if (!StartChannel(run, 0, kStartPressure))
        return false;
    s.StatusText = "Waiting pressure stability of the module Chan: 1";
    const SettleResult settled = WaitModule(run, 0, {10, 0.2, 180}, ActualText("Waiting Pressure stability @", kStartPressure),
                                            TimeoutText(kLeakChannelText));
    if (!settled.settled())
        return false;
    // A settled pressure under 190 kPa means the supply cannot reach the start, which is reported
    // as low inlet pressure rather than a leak.
    if (settled.value < kMinSupplyPressure) {
        s.StatusText = LowSupplyText(kLeakChannelText);
        return false;
    }
    double p = 0;
    // Sealed, watched for a minute, then channel 0 is switched off so only the closed volume holds
    // the pressure.
    if (!SwitchJig(run, kOutletShut) || !Watch(run, kMinute, ModuleReader(run, 0), kTightness, p) ||
        !Write(run, Off(0)))
        return false;
    bool fellBelow = false;
    // Returning false stops Watch; fellBelow separates a drop under 150 kPa, reported as a leak,
    // from a failed read, which leaves the status as the reader set it.
    const auto heldRead = [&](double& value) {
        if (!ReadModuleActual(run, 0, value))
            return false;
        fellBelow = value < kMinHeldPressure;
        return !fellBelow;
    };
    if (!Watch(run, kHoldSeconds, heldRead, kTightness, p)) {
        if (fellBelow)
            s.StatusText = LeakText();
        return false;
    }
    // p1 is the pressure at the end of the four minutes; the next minute may lose at most 2.5 kPa,
    // so 180.0 falling to 177.0 fails.
    const double p1 = p;
    if (!Watch(run, kMinute, ModuleReader(run, 0), kTightness, p))
        return false;
    if (p1 - p > kHoldLeakLimit) {
        s.StatusText = LeakText();
        return false;
    }
    return true;
}

// --- Channel calibration --------------------------------------------------------

// The sheet's points, at most as many as the step takes.
SheetPoints ReadPoints(AuxPressureRun& run, std::size_t most) {
    SheetPoints points = ReadSheetPoints(run, kAuxPressureSheet);
    // The count is capped at the caller's capacity: a sheet with 12 points and room for 10 gives
    // 10.
    points.count = std::min(points.count, static_cast<int>(most));
    return points;
}

SettleResult WaitCalibrating(AuxPressureRun& run, int channel, double setpoint, Stability stability) {
    return WaitModule(run, channel, stability, ActualText("Calibrating Pressure @", setpoint),
                      TimeoutText(ChannelText(channel)));
}

// The measured points on the sheet, fitted; false with the text when the
// fit does not hold.
bool Measure(AuxPressureRun& run, int channel, const SheetPoints& points) {
    // The caller must pass at least one point, because setpoints[0] is read without a check.
    Session& s = run.session;
    const Stability start{10, 2, 180};
    s.StatusText = "Waiting pressure stability of the module Chan:" + Str(channel + 1);
    const SettleResult started = WaitCalibrating(run, channel, kStartPressure, start);
    if (!started.settled())
        return false;
    if (started.value < kMinSupplyPressure) {
        s.StatusText = LowSupplyText(ChannelText(channel));
        return false;
    }
    // The step down from 200 kPa to the first point uses the looser start band before the
    // measuring loop, so the first measured point starts near its pressure.
    const double first = points.setpoints[0];
    if (!Write(run, Set(channel, first)) || !WaitCalibrating(run, channel, first, start).settled())
        return false;
    // Each point waits in the tighter band, then stores the meter's reading at index k; any failed
    // write, wait or read ends the measurement with false.
    for (int k = 0; k < points.count; ++k) {
        const double setpoint = points.setpoints[static_cast<std::size_t>(k)];
        double reference = 0;
        if (!Write(run, Set(channel, setpoint)) ||
            !WaitCalibrating(run, channel, setpoint, {15, 0.5, 180}).settled() ||
            !ReadMeter(run, kPressureMeter, reference))
            return false;
        run.book.MeasuredValues[static_cast<std::size_t>(k)] = static_cast<float>(reference);
    }
    // The tab is read again before its correlation factor is taken, so the fit covers the values
    // just stored.
    run.book.ReadTab(kAuxPressureSheet);
    const float cf = run.book.ReadCorrelationFactor(kAuxPressureSheet);
    if (CorrelationAcceptable(cf))
        return true;
    s.StatusText = ChannelText(channel) + " Press. CF is out of limits (<0.999):" + Str(cf);
    return false;
}

// The sheet with this channel's measurements, kept before the next channel
// writes its own over them.
void KeepChannelSheet(workbook::frmExcelGasTables& book, int channel) {
    workbook::Workbook* wb = book.Book();
    const auto info = workbook::GasSheetFor(kAuxPressureSheet);
    // sheetNumber gives 0 when no sheet is found, and a missing workbook or sheet entry also gives
    // 0; then nothing is copied.
    const int aux = wb != nullptr && info ? wb->sheetNumber(QString::fromLatin1(info->name)) : 0;
    if (aux == 0)
        return;
    workbook::Sheet copy = wb->sheet(aux);
    const QString name = QString::fromStdString(AuxPressureChannelSheet(channel));
    copy.setName(name);
    // A sheet already named for this channel is overwritten and a new one is added otherwise, so
    // calibrating a channel again replaces its copy.
    const int existing = wb->sheetNumber(name);
    (existing != 0 ? wb->sheet(existing) : wb->addSheet(name)) = copy;
}

bool SaveCalibrationFile(AuxPressureRun& run) {
    workbook::CalibrationSerials serials;
    serials.auxPressure = run.record.SerialNumber;
    // Unload runs whether or not the save worked; a return of 0 is taken as success.
    const int saved = run.book.SaveCalibrationTableFile(kAuxPressureSheet, serials);
    run.book.Unload();
    if (saved == 0)
        return true;
    run.session.StatusText = "Unable to write calibration excel file: " + run.record.SerialNumber + ".xls";
    return false;
}

// --- Linearity --------------------------------------------------------------------

SettleResult WaitTesting(AuxPressureRun& run, int channel, double setpoint, Stability stability) {
    return WaitModule(run, channel, stability, ActualText("Testing Pressure stability @", setpoint),
                      TimeoutText(ChannelText(channel)));
}

bool IsTicked(const Session& s, int box) { return s.TaskSelection[static_cast<std::size_t>(box)]; }

}  // namespace

// Channel 0 gives "Aux-P Chan 1".
std::string AuxPressureChannelSheet(int channel) { return "Aux-P Chan " + std::to_string(channel + 1); }

int CheckAuxPressureLeak(AuxPressureRun& run) {
    Session& s = run.session;
    // Without factory meters the check is skipped after an information message and returns 0, so
    // the plan goes on.
    if (!s.UseFactoryMeters) {
        s.op.Ask({"Leak check will be skipped, it can be accomplished only with factory JIG", s.ModeTitle,
                  Buttons::Ok, Icon::Information});
        return 0;
    }
    if (!SwitchJig(run, kOutletToExhaust))
        return -1;
    s.StatusText = "Waiting Pressure stability of the module.....";
    // Every channel off, then channel 0's parameters set without switching it on, before the valve
    // test vents it.
    if (!Apply(run, Writes(kAllOff.begin(), kAllOff.end())) || !Apply(run, {ParamA(0, 0), ParamB(0, 1)}))
        return -1;
    return ValvesHoldClosed(run) && HoldsPressure(run) ? 0 : -1;
}

int CalibrateAuxPressureChannel(AuxPressureRun& run, int channel) {
    Session& s = run.session;
    s.StatusText = "Setting tables for Pressure calibration... Channel:" + Str(channel + 1);
    // table.Begin() must succeed before the jig or module is touched; the TableSwap is created
    // before any step that can fail.
    TableSwap table(run, channel, kAuxPressureSheet);
    if (!table.Begin() || !SwitchJig(run, kOutletToExhaust))
        return -1;
    // The cap is the capacity of MeasuredValues; zero points ends the step with -1.
    const SheetPoints points = ReadPoints(run, run.book.MeasuredValues.size());
    if (points.count == 0)
        return -1;
    s.StatusText = "Waiting Pressure stability of the module.....";
    if (!StartChannel(run, channel, kStartPressure) || !Measure(run, channel, points))
        return -1;
    // The set-point first: a failure then still puts the channel's own
    // table back.
    if (!Write(run, Set(channel, kLeftPressure)) || !table.UploadCalibration())
        return -1;
    // Recorded and copied only after a successful upload, because the next channel's Measure
    // writes over MeasuredValues and the "Aux-P" sheet.
    NoteUploadedTable(run, kAuxPressureSheet, AuxPressureChannelSheet(channel));
    KeepChannelSheet(run.book, channel);
    return 0;
}

int CheckAuxPressureLinearity(AuxPressureRun& run, int channel) {
    Session& s = run.session;
    // Done is cleared and the section reset before any step, so a failure leaves an empty or
    // partial section rather than the previous run's data.
    run.record.Done = false;
    workbook::LinearitySection& section = run.record.Channels[static_cast<std::size_t>(channel)];
    section = {};
    if (!SwitchJig(run, kOutletToExhaust))
        return -1;
    const SheetPoints points = ReadPoints(run, section.Set.size());
    if (points.count == 0)
        return -1;
    s.StatusText = "Waiting Pressure stability of the module.....";
    const double first = points.setpoints[0];
    // The channel starts at the unscaled first point; the loop's targets are scaled by
    // SetpointFactor, so 100 kPa with a factor of 0.5 becomes 50 kPa.
    if (!StartChannel(run, channel, first))
        return -1;
    s.StatusText = "Waiting pressure stability of the module Chan:" + Str(channel + 1);
    if (!WaitTesting(run, channel, first, {10, 0.25, 180}).settled())
        return -1;
    for (int k = 0; k < points.count; ++k) {
        const double target = points.setpoints[static_cast<std::size_t>(k)] * s.SetpointFactor;
        if (!Write(run, Set(channel, target)))
            return -1;
        const SettleResult settled = WaitTesting(run, channel, target, {15, 0.3, 180});
        double reference = 0;
        if (!settled.settled() || !ReadMeter(run, kPressureMeter, reference))
            return -1;
        const auto i = static_cast<std::size_t>(k);
        section.Set[i] = static_cast<float>(target);
        // The module's settled value and the meter's reading are stored side by side; Points
        // counts the finished points, so a failure at point 4 leaves it at 3.
        section.Module[i] = static_cast<float>(settled.value);
        section.Meter[i] = static_cast<float>(reference);
        section.Points = static_cast<std::int16_t>(k + 1);
    }
    // FullScale is written only when every point passed.
    section.FullScale = points.fullScale;
    return 0;
}

int AuxPressureLinearityAndReport(AuxPressureRun& run) {
    // Channels go in order; the first failed channel ends the step before the report.
    for (int channel = 0; channel < kAuxPressureChannels; ++channel)
        if (CheckAuxPressureLinearity(run, channel) != 0)
            return -1;
    return FinishReport(run.session, run.record, run.report,
                        AuxPressureReportRequest(run.record, run.validationOnly));
}

void CalibrateAuxPressure(AuxPressureRun& run) {
    using namespace aux_pressure_task;
    Session& s = run.session;
    std::array<bool, kAuxPressureChannels> channels{};
    bool anyChannel = false;
    // The assignment sits left of the ||, so every box is read even after anyChannel is true.
    for (int c = 0; c < kAuxPressureChannels; ++c)
        anyChannel = (channels[static_cast<std::size_t>(c)] = IsTicked(s, kChannel1 + c)) || anyChannel;
    const bool leak = IsTicked(s, kLeakCheck);
    const bool report = IsTicked(s, kLinearityReport);
    // The picture and the readiness question appear only when some task is ticked; declining
    // returns before anything is driven.
    if (leak || anyChannel || report) {
        Message picture{"", "About Aux Pressure calibretion"};
        picture.picture = "picAuxPressureCalibration";
        s.op.Ask(picture);
        if (!AskReady(s, "Ext Pressure calibration",
                      "Make sure the Aux Pressure Module is sealed.\r"
                      "Also make sure the top cap is connected to\r"
                      "Pressure meter, and make sure P. meter is ON\r"
                      "Please press OK when ready."))
            return;
    }
    // With factory meters, the module is vented with channel 0 off before any task; a failure here
    // returns before the plan runs.
    if (s.UseFactoryMeters) {
        if (!SwitchJig(run, kSupplyClosed) || !Write(run, Off(0)) || !SwitchJig(run, kSupplyOpen))
            return;
    }
    RunPlan plan(s);
    // Unticked tasks are added with a false condition, so the plan skips them.
    plan.Add(leak, "Valves leak check", [&] { return CheckAuxPressureLeak(run); });
    for (int c = 0; c < kAuxPressureChannels; ++c)
        plan.Add(channels[static_cast<std::size_t>(c)], "Pressure channel " + std::to_string(c + 1) + " calibration",
                 [&run, c] { return CalibrateAuxPressureChannel(run, c); });
    // The file is saved once, after every ticked channel, and only when at least one channel was
    // ticked.
    plan.Add(anyChannel, "Calibration table file", [&] { return SaveCalibrationFile(run) ? 0 : -1; })
        .Add(report, "Linearity check and report", [&] { return AuxPressureLinearityAndReport(run); });
    // A plan result of 0 calls SetErrorStatus with 10; otherwise the failing step's text stays in
    // StatusText.
    if (plan.Run() == 0)
        SetErrorStatus(s, 10);
}

void ValidateAuxPressure(AuxPressureRun& run) {
    RunPlan plan(run.session);
    // Both steps are always added; the leak check skips itself without factory meters.
    plan.Add("Valves leak check", [&] { return CheckAuxPressureLeak(run); })
        .Add("Linearity check and report", [&] { return AuxPressureLinearityAndReport(run); });
    if (plan.Run() == 0)
        SetErrorStatus(run.session, 10);
}

}  // namespace benchcal
