// The detector kinds side by side: their gas channels, signal converters,
// heaters, messages and task boxes. The procedures read these rows; a kind
// that comes later is a row here plus its own few steps.
#include <array>

#include "detectors/ad_calibration.h"
#include "detectors/detector_profile.h"
#include "detectors/ecd_cell.h"
#include "workbook/gas_tables.h"

namespace benchcal {

namespace {

using C = DetectorChannel;
namespace sheet = workbook::tbl;

// Every point built by Channel gets this many seconds, as the third value of both its calibration
// point and its linearity point.
constexpr double kPointSeconds = 180;
constexpr double kHoldSeconds = 30;  // a point of these channels' linearity is held this long
// The factor for channels that need no helium conversion: the TCD's helium and the GDI's Gas 1 and
// Gas 2.
constexpr double kNoHeliumFactor = 1;
// Channel gives this allowedDeviation to every channel. The ECD replaces it with 5 through
// SoleChannel, while the TCD passes this same value.
constexpr double kDeviation = 3;     // ml/min

// How most channels word their calibration: "Cleaning Air Flow path @".
GasPassTexts CalibrationTexts(const std::string& gas, const std::string& setpointGas) {
    // The missed-setpoint text is built from setpointGas, not gas, so the make-up channel can say
    // "Make-up (N2)" here and "Make-Up (N2)" in its other texts. Both missed texts share it until
    // a profile overwrites one, as the ECD does.
    const std::string missed = setpointGas + " Setpoint can't be reached, Inlet may be too low ";
    return {.firstWaiting = "Waiting " + gas + " Flow stability of the module.....",
            .cleaningWaiting = "Waiting " + gas + " Flow stability of the module.",
            .cleaningPrefix = "Cleaning " + gas + " Flow path @",
            .pointPrefix = "Calibrating " + gas + " Flow @",
            .timeout = "Timeout waiting " + gas + " Flow stability on ",
            .missedAfterCleaning = missed,
            .missedAtPoint = missed};
}

// And their linearity check: "Checking... Air Flow @".
GasPassTexts LinearityTexts(const std::string& gas) {
    // Here the missed text uses the same gas name as the other texts, and firstWaiting writes
    // "flow" in lower case, unlike CalibrationTexts.
    const std::string missed = gas + " Setpoint can't be reached, Inlet may be too low ";
    return {.firstWaiting = "Waiting " + gas + " flow stability of the module.....",
            .cleaningWaiting = "Waiting " + gas + " Flow stability of the module.",
            .cleaningPrefix = "Cleaning " + gas + " Flow path @",
            .pointPrefix = "Checking... " + gas + " Flow @",
            .timeout = "Timeout waiting " + gas + " Flow stability on ",
            .missedAfterCleaning = missed,
            .missedAtPoint = missed};
}

// The valves leak check's texts: "Leak check - Actual Air Flow (ml/min):".
GasLeakCheck LeakTexts(double baselineTolerance, double regulationTolerance, const std::string& flow,
                       const std::string& stability, const std::string& leaking, const std::string& channel) {
    // valveTolerance is fixed at 0.3 for every caller, and the ECD and TCD overwrite it
    // afterwards. flow, stability and channel are spliced into the built texts, while leaking is
    // used as given.
    return {.baselineTolerance = baselineTolerance,
            .valveTolerance = 0.3,
            .regulationTolerance = regulationTolerance,
            .baselineText = "Leak check - Actual " + flow + " Flow (ml/min):",
            .timeoutText = "Timeout waiting " + stability + " stability on ",
            .valveText = "Prop valve check - Actual " + flow + " Flow (ml/min):",
            .leakingText = leaking,
            .regulationText = "Stability - Actual " + flow + " Flow (ml/min):",
            .notRegulatingText = "The " + channel + " channel is not regulating or inlet is too low "};
}

// The per-channel numbers handed to Channel, passed as brace lists in field order. For example,
// the FID hydrogen's {0.1, 90, 60, 10, 0.1, true} means paramA 0.1, 90 s calibration cleaning, 60
// s linearity cleaning, 10 samples, tolerance 0.1 and a held linearity point.
struct ChannelWaits {
    double paramA;
    double calibrationCleaning;
    double linearityCleaning;
    int samples;
    double tolerance;
    // When true, the linearity point gets kHoldSeconds (30) as its fourth value, otherwise 0.
    bool linearityHold;
};

// Builds the gas channel without texts or leak data, which the Name helpers or callers add later.
// The slot is cast to the channel, so slot 1 addresses channel value 1. pidBeforeCalibration
// starts at 0 and allowedDeviation at kDeviation, and callers may overwrite either.
GasChannelProfile Channel(int slot, int sheetNumber, int supply, double heliumFactor, const ChannelWaits& w) {
    GasChannelProfile gas;
    gas.slot = slot;
    gas.channel = static_cast<C>(slot);
    gas.sheet = sheetNumber;
    gas.supply = supply;
    gas.paramA = w.paramA;
    gas.heliumFactor = heliumFactor;
    gas.pidBeforeCalibration = 0;
    gas.allowedDeviation = kDeviation;
    gas.calibration.cleaningSeconds = w.calibrationCleaning;
    // The calibration point takes samples, tolerance and 180 s; the linearity point adds the hold.
    // So the FID hydrogen gets {10, 0.1, 180, 30} and the FID air gets {10, 0.3, 180, 0}.
    gas.calibration.point = {w.samples, w.tolerance, kPointSeconds};
    gas.linearity.cleaningSeconds = w.linearityCleaning;
    gas.linearity.point = {w.samples, w.tolerance, kPointSeconds, w.linearityHold ? kHoldSeconds : 0};
    return gas;
}

// The ECD's and TCD's one channel: the module's channel 1, in the make-up
// slot of the task window and the report.
GasChannelProfile SoleChannel(int sheetNumber, int supply, double heliumFactor, const ChannelWaits& w,
                              double allowedDeviation) {
    // Slot 3 puts it in the make-up position. The channel that Channel cast from 3 is then reset
    // to Gas1, so commands address the module's first channel.
    GasChannelProfile gas = Channel(3, sheetNumber, supply, heliumFactor, w);
    gas.channel = C::Gas1;
    gas.allowedDeviation = allowedDeviation;
    return gas;
}

// FID, NPD and FPD channels: hydrogen, air and make-up nitrogen by name.
void NameHydrogen(GasChannelProfile& gas, double baselineTolerance) {
    gas.settingText = "Setting tables for Hydrogen Flow calibration...";
    gas.cfText = " Hydrogen CF is out of limits (<0.999):";
    gas.actualLabel = "ml/min - Act. H2 Flow:";
    gas.calibration.texts = CalibrationTexts("Hydrogen", "Hydrogen");
    gas.linearity.texts = LinearityTexts("Hydrogen");
    // The baseline tolerance depends on the kind (0.3 for FID and FPD, 0.05 for NPD), while the
    // regulation tolerance stays 0.3.
    gas.leak = LeakTexts(baselineTolerance, 0.3, "Hydrogen", "Hydrogen", "Hydrogen valve is leaking ", "hydrogen");
}

void NameAir(GasChannelProfile& gas) {
    gas.settingText = "Setting tables for Air Flow calibration...";
    gas.cfText = " Air CF is out of limits (<0.999):";
    gas.actualLabel = "ml/min - Act. Air Flow:";
    gas.calibration.texts = CalibrationTexts("Air", "Air");
    gas.linearity.texts = LinearityTexts("Air");
    // Air's regulation tolerance is 5.0, far wider than the 0.3 that hydrogen and make-up use.
    gas.leak = LeakTexts(0.3, 5.0, "Air", "Air", "Air valve is leaking ", "Air");
}

void NameMakeup(GasChannelProfile& gas) {
    gas.settingText = "Setting tables for Make-Up (N2) Flow calibration...";
    gas.cfText = " Make-Up (N2) CF is out of limits (<0.999):";
    gas.actualLabel = "ml/min - Act. Flow:";
    // The missed text says "Make-up (N2)" while the other calibration texts say "Make-Up (N2)",
    // because CalibrationTexts takes the two spellings separately.
    gas.calibration.texts = CalibrationTexts("Make-Up (N2)", "Make-up (N2)");
    gas.linearity.texts = LinearityTexts("Make-up (N2)");
    // The flow is named "N2 Make-up" but the stability only "N2", so the timeout reads "Timeout
    // waiting N2 stability on ".
    gas.leak = LeakTexts(0.3, 0.3, "N2 Make-up", "N2", "N2 Make-up valve is leaking ", "N2 Make-up");
}

// GDI channels: "Gas 1" to "Gas 3", all fed with helium. A leaking valve's
// text names none of them.
GasChannelProfile GdiChannel(int slot, double heliumFactor, const ChannelWaits& waits, const std::string& label,
                             const std::string& leakFlow) {
    const std::string gas = "Gas " + std::to_string(slot);
    // Every GDI channel uses the FID make-up sheet and the carrier inlet, whatever its slot.
    GasChannelProfile profile = Channel(slot, sheet::FidMkup, jig_valve::kCarrierIn, heliumFactor, waits);
    profile.settingText = "Setting tables for " + gas + " Flow calibration...";
    profile.cfText = " " + gas + " CF is out of limits (<0.999):";
    profile.actualLabel = label;
    profile.calibration.texts = CalibrationTexts(gas, gas);
    profile.linearity.texts = LinearityTexts(gas);
    // Gas 2 gets air's regulation tolerance of 5.0, while Gas 1 and Gas 3 keep 0.3. leakFlow feeds
    // the flow and channel texts, while gas feeds the timeout.
    profile.leak = LeakTexts(0.3, slot == 2 ? 5.0 : 0.3, leakFlow, gas, "One of the proportional valve is leaking ",
                             leakFlow);
    // LeakTexts built valveText from leakFlow; it is rebuilt here from the "Gas n" name.
    profile.leak.valveText = "Prop valve check - Actual " + gas + " Flow (ml/min):";
    return profile;
}

// The prompt is the title plus five lines: the two given lines, a fixed reminder about the flow
// meter, a blank line and the request to press OK.
PromptText Sealing(const char* title, const char* first, const char* second) {
    return {title, {first, second, "Flow meter, and make sure the F. meter is ON", "", "Please press OK when ready."}};
}

// Same five-line shape as Sealing, with the given first line followed by fixed lines about the
// current generator.
PromptText SignalInput(const char* title, const char* first) {
    return {title,
            {first, "is properly connected to the current generator", "Keytley 6430 and the current generator is ON",
             "", "Please press OK when ready."}};
}

// The current points of the FID and NPD: 2 pA for the linearity check only,
// then 5 pA and the decades 10 pA to 1 µA.
constexpr std::array<double, 8> kCurrents{2, 5, 10, 100, 1'000, 10'000, 100'000, 1'000'000};

// Each point p takes the current kCurrents[p] and the three arrays' entries at index p. So FID
// point 1 becomes {5, 4000, 0.05, 0.3}. fitOnMeasured is true for the FID and false for the NPD.
AdProfile CurrentInput(bool fitOnMeasured, const std::array<double, 8>& fitTolerance,
                       const std::array<double, 8>& levelTolerance, const std::array<double, 8>& limit) {
    AdProfile ad;
    ad.fitting = true;
    ad.fitOnMeasured = fitOnMeasured;
    for (std::size_t p = 0; p < ad.points.size(); ++p)
        ad.points[p] = {kCurrents[p], fitTolerance[p], levelTolerance[p], limit[p]};
    ad.levelUnit = " pA  ";
    return ad;
}

// The FPD's and PDD's input: the decades 10 pA to 10 µA, the level in nA.
AdProfile DecadeInput() {
    // Entry i of these arrays goes to points[i + 1], so points[0] keeps its default.
    constexpr std::array<double, 7> fitTolerance{4000, 1000, 1000, 500, 300, 300, 300};
    constexpr std::array<double, 7> levelTolerance{0.005, 0.02, 0.1, 0.2, 0.5, 5, 10};
    constexpr std::array<double, 7> limits{0.005, 0.02, 0.2, 2, 10, 50, 500};
    AdProfile ad;
    ad.fitting = true;
    ad.designCurrent = 10;
    double current = 10;
    // current starts at 10 and is multiplied by 10 after each point. i = 0 gives points[1] = {10,
    // 4000, 0.005, 0.005}, and i = 6 gives points[7] = {10'000'000, 300, 10, 500}, that is 10 µA
    // in pA.
    for (std::size_t i = 0; i < limits.size(); ++i, current *= 10)
        ad.points[i + 1] = {current, fitTolerance[i], levelTolerance[i], limits[i]};
    ad.levelPerSet = 0.001;
    ad.levelDecimals = 3;
    ad.levelUnit = " nA  ";
    return ad;
}

// The GDI's input: seven points from 0.1 mV to 10'000 mV, stored from points[1]. Each has fit
// tolerance 0 and uses its limit as both level tolerance and limit, so 1'000 mV gets 50 and 10'000
// mV gets 200.
AdProfile VoltageInput() {
    constexpr std::array<double, 7> millivolts{0.1, 1, 10, 100, 1'000, 5'000, 10'000};
    constexpr std::array<double, 7> limits{20, 20, 20, 20, 50, 100, 200};
    AdProfile ad;
    ad.voltage = true;
    for (std::size_t i = 0; i < millivolts.size(); ++i)
        ad.points[i + 1] = {millivolts[i], 0, limits[i], limits[i]};
    ad.levelUnit = " mV  ";
    return ad;
}

// Seven entries per kind, position for position: the gas captions sit second to fourth in channel
// order, the A/D caption sits fifth, and a kind that lacks a step hides that box.
constexpr KindBoxRules kFidBoxes{kBoxFactoryDesign,
                                 BoxCaption("Hydrogen Gas Calibration"),
                                 BoxCaption("Air Gas Calibration"),
                                 BoxCaption("N2 Make-up Gas Calibration"),
                                 FactoryBoxCaption("A/D fitting Calibration"),
                                 kBoxDesign,
                                 kBoxDesign};
constexpr KindBoxRules kNpdBoxes{kBoxFactoryDesign,
                                 BoxCaption("Hydrogen Gas Calibration"),
                                 BoxCaption("Air Gas Calibration"),
                                 BoxCaption("N2 Make-up Gas Calibration"),
                                 FactoryBoxCaption("A/D Fitting Calibration"),
                                 kBoxDesign,
                                 kBoxDesign};
// The ECD keeps only the make-up box, in the third-gas position where SoleChannel also places its
// channel.
constexpr KindBoxRules kEcdBoxes{kBoxFactoryDesign,
                                 kBoxHidden,
                                 kBoxHidden,
                                 BoxCaption("N2 Make-Up Gas Calibration)"),
                                 FactoryBoxCaption("A/D Fitting Calibration"),
                                 kBoxDesign,
                                 kBoxDesign};
// The TCD's helium takes the same third-gas position, and its A/D box is hidden; the Tcd profile
// sets no signal routines.
constexpr KindBoxRules kTcdBoxes{kBoxFactoryDesign, kBoxHidden, kBoxHidden, BoxCaption("Helium Gas Calibration"),
                                 kBoxHidden,        kBoxDesign, kBoxDesign};
constexpr KindBoxRules kFpdBoxes{kBoxFactoryDesign,
                                 BoxCaption("Hydrogen Gas Calibration"),
                                 BoxCaption("Air Gas Calibration"),
                                 kBoxHidden,
                                 FactoryBoxCaption("A/D fitting Calibration"),
                                 kBoxDesign,
                                 kBoxDesign};
// The PDD hides its first four boxes and has kBoxFactoryDesign in the sixth position, where every
// other kind has kBoxDesign.
constexpr KindBoxRules kPddBoxes{kBoxHidden, kBoxHidden, kBoxHidden, kBoxHidden,
                                 FactoryBoxCaption("A/D fitting Calibration"), kBoxFactoryDesign, kBoxDesign};
constexpr KindBoxRules kGdiBoxes{kBoxFactoryDesign,         BoxCaption("Gas 1 Calibration"),
                                 BoxCaption("Gas 2 Calibration"), BoxCaption("Gas 3 Calibration"),
                                 kBoxHidden,                 kBoxDesign,
                                 kBoxDesign};

// The heaters of these kinds regulate at 90 °C and 100 °C.
HeaterProfile Heater(int samples, std::string noHeaterText, bool offsetCalibration) {
    // Stages are {setpoint, low, high}: 90 °C is accepted from 70 to 110 and 100 °C from 80 to
    // 120, the same ±20 window NumberedStage builds.
    HeaterProfile heater{.flowMeterFirst = true,
                         .stages = {{90, 70, 110}, {100, 80, 120}},
                         .checkSamples = samples,
                         .checkTolerance = 1,
                         .restSetpoint = 90,
                         .noHeaterText = std::move(noHeaterText),
                         .ambientOffset = false,
                         .offset = {30, 0.1, 300}};
    // Only with offsetCalibration does the heater zone get an offset entry, with empty texts. The
    // FID and NPD pass true; the GDI passes false and keeps offsetZones empty.
    if (offsetCalibration) heater.offsetZones = {{C::Heater, {}}};
    return heater;
}

// The ECD's and TCD's heater: 70 °C and 80 °C, held to a tenth; its offset
// calibrated at ambient.
HeaterProfile ColdHeater(bool flowMeterFirst, std::string temperatureFormat, double offsetTolerance) {
    // Each stage carries a fourth value (240 at 70 °C, 180 at 80 °C) that Heater's stages leave
    // out. The ECD passes false, "" and 0.02; the TCD passes true, "##0.00" and 0.01.
    return {.flowMeterFirst = flowMeterFirst,
            .stages = {{70, 50, 90, 240}, {80, 60, 100, 180}},
            .checkSamples = 15,
            .checkTolerance = 0.1,
            .restSetpoint = 70,
            .noHeaterText = "",
            .temperatureFormat = std::move(temperatureFormat),
            .offsetZones = {{C::Heater, {}}},
            .ambientOffset = true,
            .offset = {30, offsetTolerance, 3000}};
}

// The stages of the FPD's zone 1 (the PDD's only zone) at 90 °C and
// 100 °C, and those of zone 2 after zone 1 is back at 90 °C. The numbered
// texts are the kinds' own.
HeaterStage NumberedStage(double setpoint, C zone, const std::string& n, const std::string& kind, bool waitingNumbered,
                          bool timeoutNumbered) {
    // The window is always 20 either side: 90 gives 70 to 110, and 100 gives 80 to 120. A waiting
    // or timeout text is empty when its flag is false.
    const double low = setpoint - 20;
    return {.setpoint = setpoint,
            .low = low,
            .high = setpoint + 20,
            .zone = zone,
            .texts = {.waiting = waitingNumbered ? "Waiting temperature (" + n + ") stability of the module." : "",
                      .actual = "Act. " + kind + " temp. (" + n + "):",
                      .timeout = timeoutNumbered ? "Timeout waiting temperature (" + n + ") stability on " : "",
                      .failure = "The temperature (" + n + ") control of " + kind + " "}};
}

std::vector<HeaterStage> ZoneOneStages(const std::string& kind) {
    // Zone 1's 100 °C stage has no numbered waiting text; both stages keep the timeout text.
    return {NumberedStage(90, C::Heater, "1", kind, true, true), NumberedStage(100, C::Heater, "1", kind, false, true)};
}

// Shared by the FID, NPD, GDI, FPD and PDD; the ECD and TCD build their own values.
constexpr LeakCheckProfile kLeakCheck{.valveLimit = 1, .regulationFraction = 0.5, .regulationLimit = 5,
                                      .waitSeconds = 120};

DetectorProfile Fid() {
    DetectorProfile p;
    p.kind = detector_kind::kFid;
    p.name = "FID";
    // Hydrogen gets factor 2, and air and make-up get 0.9.
    GasChannelProfile hydrogen = Channel(1, sheet::FidH2, jig_valve::kHydrogenIn, 2, {0.1, 90, 60, 10, 0.1, true});
    NameHydrogen(hydrogen, 0.3);
    GasChannelProfile air = Channel(2, sheet::FidAir, jig_valve::kAirIn, 0.9, {0.1, 90, 45, 10, 0.3, false});
    NameAir(air);
    GasChannelProfile makeup = Channel(3, sheet::FidMkup, jig_valve::kMakeupIn, 0.9, {0.1, 60, 45, 10, 0.1, false});
    NameMakeup(makeup);
    p.gases = {hydrogen, air, makeup};
    p.leak = kLeakCheck;
    p.sealing = Sealing("FID calibration", "Please make sure the FID is fully sealed.",
                        "Also make sure the top cap is connected to");
    p.signalInput = SignalInput("FID calibration", "Please make sure the FID signal input");
    // Only the FID sets factoryPreparation. Hydrogen's and make-up's PID proportionals come from
    // the file constants, and air's is written as 200'000.
    p.factoryPreparation = {{ChannelOp::WritePidProportional, C::Gas1, kPidFromFileH2},
                            {ChannelOp::WritePidProportional, C::Gas2, 200'000},
                            {ChannelOp::WritePidProportional, C::Gas3, kPidFromFileN2}};
    p.retakeStartTime = false;
    // The calibration file sheet is the air sheet, not the first gas's sheet.
    p.calibrationFileSheet = sheet::FidAir;
    p.settleBeforeExhaust = false;
    // The first point, 2 pA, has fit tolerance 0. At the 1'000'000 pA point, the level tolerance
    // is 2000 and the limit 70000.
    p.ad = CurrentInput(true, {0, 4000, 1000, 1000, 500, 300, 300, 300}, {0.05, 0.05, 0.2, 2, 2, 50, 100, 2000},
                        {0.3, 0.3, 0.5, 5, 50, 1000, 20000, 70000});
    p.signalCalibration = CalibrateAdFitting;
    p.signalValidation = CheckAdLinearity;
    // 15 check samples, with the heater offset calibrated.
    p.heater = Heater(15, "", true);
    p.boxes = kFidBoxes;
    return p;
}

DetectorProfile Npd() {
    DetectorProfile p;
    p.kind = detector_kind::kNpd;
    p.name = "NPD";
    // paramA 0.01 here, against 0.1 for the other FID, NPD and GDI channels, with 15 samples and
    // tolerance 0.05.
    GasChannelProfile hydrogen = Channel(1, sheet::NpdH2, jig_valve::kHydrogenIn, 2, {0.01, 60, 60, 15, 0.05, true});
    NameHydrogen(hydrogen, 0.05);
    GasChannelProfile air = Channel(2, sheet::NpdAir, jig_valve::kAirIn, 0.9, {0.1, 30, 30, 10, 0.3, false});
    NameAir(air);
    // Air is the only channel in these profiles given a non-zero PID value before calibration.
    air.pidBeforeCalibration = 400'000;
    GasChannelProfile makeup = Channel(3, sheet::NpdMkup, jig_valve::kMakeupIn, 0.9, {0.1, 30, 30, 10, 0.2, false});
    NameMakeup(makeup);
    p.gases = {hydrogen, air, makeup};
    p.leak = kLeakCheck;
    p.sealing = Sealing("NPD calibration", "Please make sure the NPD is fully sealed.",
                        "Also make sure the top cap is connected to");
    p.signalInput = SignalInput("NPD calibration", "Please make sure the NPD signal input");
    p.retakeStartTime = false;
    p.calibrationFileSheet = sheet::NpdAir;
    // The NPD is the only kind here with settleBeforeExhaust set.
    p.settleBeforeExhaust = true;
    // Every NPD fit tolerance from 5 pA up is wider than the FID's, and the fit is not done on
    // measured values.
    p.ad = CurrentInput(false, {0, 10000, 5000, 5000, 1000, 500, 500, 500}, {0.05, 0.05, 0.3, 7, 7, 100, 200, 3000},
                        {0.3, 0.3, 0.8, 8, 80, 1000, 20000, 70000});
    p.signalCalibration = CalibrateAdFitting;
    p.signalValidation = CheckAdLinearity;
    p.heater = Heater(10, "", true);
    p.boxes = kNpdBoxes;
    return p;
}

DetectorProfile Gdi() {
    DetectorProfile p;
    p.kind = detector_kind::kGdi;
    p.name = "GDI";
    // The three timing lists copy the FID's hydrogen, air and make-up. Only Gas 3 uses factor 0.9
    // and the generic "Act. Flow" label.
    p.gases = {GdiChannel(1, kNoHeliumFactor, {0.1, 90, 60, 10, 0.1, true}, "ml/min - Act. Gas 1 Flow:", "Gas 1"),
               GdiChannel(2, kNoHeliumFactor, {0.1, 90, 45, 10, 0.3, false}, "ml/min - Act. Gas 2 Flow:", "Gas 2"),
               GdiChannel(3, 0.9, {0.1, 60, 45, 10, 0.1, false}, "ml/min - Act. Flow:", "Gas 3 Gas 3")};
    p.leak = kLeakCheck;
    p.sealing = Sealing("GDI calibration", "Please make sure the GDI is fully sealed.",
                        "Also make sure it is connected to");
    // push_back keeps the write order: ParamC 50 on all three gases, then ParamD 0 on all three,
    // then the temperature parameter and the input range.
    for (C gas : {C::Gas1, C::Gas2, C::Gas3}) p.preparation.push_back({ChannelOp::WriteParamC, gas, 50});
    for (C gas : {C::Gas1, C::Gas2, C::Gas3}) p.preparation.push_back({ChannelOp::WriteParamD, gas, 0});
    p.preparation.push_back(Set(C::TemperatureParam, 400));
    p.preparation.push_back(Set(C::InputRange, 0));  // 10 V
    // After gas calibration, the input range is written to 0 again.
    p.afterGasCalibration = {Set(C::InputRange, 0)};
    // The GDI is the only kind that sets retakeStartTime.
    p.retakeStartTime = true;
    p.calibrationFileSheet = sheet::FidMkup;
    p.settleBeforeExhaust = false;
    p.ad = VoltageInput();
    // Only validation is assigned; signalCalibration keeps DetectorProfile's default.
    p.signalValidation = CheckAdLinearity;
    // The only kind with a missing-heater text, and the one Heater call without offset
    // calibration.
    p.heater = Heater(15, "The GDI is missing the heater and PT100", false);
    p.boxes = kGdiBoxes;
    return p;
}

DetectorProfile Ecd() {
    DetectorProfile p;
    p.kind = detector_kind::kEcd;
    p.name = "ECD";
    // paramA 0, tolerance 0.5, a held linearity point and an allowed deviation of 5.
    GasChannelProfile makeup = SoleChannel(sheet::EcdMkup, jig_valve::kMakeupIn, 0.9, {0, 60, 45, 10, 0.5, true}, 5);
    NameMakeup(makeup);
    // Only missedAtPoint is replaced; missedAfterCleaning keeps the "Make-up (N2)" text.
    makeup.calibration.texts.missedAtPoint = "N2 Setpoint can't be reached, Inlet may be too low ";
    // The chained assignment sets all three tolerances to 0.5, replacing the 0.3 values set by
    // NameMakeup.
    makeup.leak.baselineTolerance = makeup.leak.valveTolerance = makeup.leak.regulationTolerance = 0.5;
    p.gases = {makeup};
    // Valve limit 5 and regulation fraction 0.2, against 1 and 0.5 in kLeakCheck.
    p.leak = {.valveLimit = 5, .regulationFraction = 0.2, .regulationLimit = 5, .waitSeconds = 120};
    p.sealing = Sealing("ECD calibration", "Please make sure the ECD is fully sealed.",
                        "Also make sure the top cap is connected to");
    p.retakeStartTime = false;
    p.calibrationFileSheet = sheet::EcdMkup;
    p.settleBeforeExhaust = false;
    // The ECD uses its cell routines instead of the A/D ones, so it sets no ad and no signalInput
    // prompt.
    p.signalCalibration = CalibrateEcdCell;
    p.signalValidation = ValidateEcdCell;
    p.heater = ColdHeater(false, "", 0.02);
    p.boxes = kEcdBoxes;
    return p;
}

DetectorProfile Tcd() {
    DetectorProfile p;
    p.kind = detector_kind::kTcd;
    p.name = "TCD";
    GasChannelProfile helium =
        SoleChannel(sheet::TcdMkup, jig_valve::kCarrierIn, kNoHeliumFactor, {0, 60, 45, 10, 0.02, true}, kDeviation);
    helium.settingText = "Setting tables for Helium Flow calibration...";
    helium.cfText = " Helium CF is out of limits (<0.998):";
    helium.actualLabel = "ml/min - Act. Flow:";
    helium.calibration.texts = CalibrationTexts("Helium", "Helium");
    // Only cleaningWaiting drops its "Waiting " prefix.
    helium.calibration.texts.cleaningWaiting = "Helium Flow stability of the module.";
    helium.linearity.texts = LinearityTexts("Helium");
    // Baseline and regulation tolerances of 0.03, with the valve tolerance widened afterwards to
    // 0.1.
    helium.leak = LeakTexts(0.03, 0.03, "Helium", "Helium", "Helium valve is leaking ", "Helium");
    helium.leak.valveTolerance = 0.1;
    // cfShortfall and setpointFactor are set by no other profile here.
    helium.cfShortfall = 0.003;
    helium.setpointFactor = false;
    p.gases = {helium};
    // Only the TCD sets riseOnly, baselineSeconds and leaveFraction. Its regulation limit of 0.5
    // is a tenth of the other kinds' 5.
    p.leak = {.valveLimit = 0.3,
              .regulationFraction = 0.5,
              .regulationLimit = 0.5,
              .waitSeconds = 120,
              .riseOnly = true,
              .baselineSeconds = 240,
              .leaveFraction = 0.1};
    p.sealing = Sealing("TCD calibration", "Please make sure the TCD is fully sealed.",
                        "Also make sure the top cap is connected to");
    p.retakeStartTime = false;
    p.calibrationFileSheet = sheet::TcdMkup;
    p.settleBeforeExhaust = false;
    p.heater = ColdHeater(true, "##0.00", 0.01);
    p.boxes = kTcdBoxes;
    return p;
}

DetectorProfile Fpd() {
    DetectorProfile p;
    p.kind = detector_kind::kFpd;
    p.name = "FPD";
    // The hydrogen and air rows match the FID's: the same sheets, inlets, factors and timing.
    GasChannelProfile hydrogen = Channel(1, sheet::FidH2, jig_valve::kHydrogenIn, 2, {0.1, 90, 60, 10, 0.1, true});
    NameHydrogen(hydrogen, 0.3);
    // The two gases rearm at different times: hydrogen after the outlet, air before it.
    hydrogen.rearm = GasRearm::AfterOutlet;
    GasChannelProfile air = Channel(2, sheet::FidAir, jig_valve::kAirIn, 0.9, {0.1, 90, 45, 10, 0.3, false});
    NameAir(air);
    air.rearm = GasRearm::BeforeOutlet;
    p.gases = {hydrogen, air};
    p.leak = kLeakCheck;
    p.sealing = Sealing("FPD calibration", "Please make sure the FPD is fully sealed.",
                        "Also make sure the top cap is connected to");
    p.signalInput = SignalInput("FPD calibration", "Please make sure the FPD signal input");
    p.retakeStartTime = false;
    p.calibrationFileSheet = sheet::FidAir;
    p.settleBeforeExhaust = false;
    // manifoldMax is set only for the FPD.
    p.manifoldMax = 55;
    p.ad = DecadeInput();
    p.signalCalibration = CalibrateAdFitting;
    p.signalValidation = CheckAdLinearity;
    // Stage order: zone 1 at 90 and 100, then zone 2 at 90 and 100.
    std::vector<HeaterStage> stages = ZoneOneStages("FPD");
    stages.push_back(NumberedStage(90, C::HeaterZone2, "2", "FPD", true, true));
    // Before zone 2's first stage, zone 1 is set back to 90 from the 100 its last stage reached.
    stages.back().before = {Set(C::Heater, 90)};
    // The last stage has a waiting text but no timeout text.
    stages.push_back(NumberedStage(100, C::HeaterZone2, "2", "FPD", true, false));
    const std::string regulation = "The temperature control #2 of FPD ";
    // The offset zones use "#n" wording rather than "(n)". Both share one failure text, and only
    // zone 1 has a timeout text.
    p.heater = {.flowMeterFirst = true,
                .stages = std::move(stages),
                .checkSamples = 15,
                .checkTolerance = 1,
                .restSetpoint = 90,
                .noHeaterText = "",
                .temperatureFormat = "",
                .offsetZones = {{C::Heater,
                                 {.actual = "Act. FPD temp. #1:",
                                  .timeout = "Timeout waiting temperature #1 stability on ",
                                  .failure = regulation}},
                                {C::HeaterZone2, {.actual = "Act. FPD temp. #2:", .failure = regulation}}},
                .ambientOffset = true,
                .offset = {30, 0.01, 3000}};
    p.boxes = kFpdBoxes;
    return p;
}

DetectorProfile Pdd() {
    DetectorProfile p;
    p.kind = detector_kind::kPdd;
    p.name = "PDD";
    // The PDD has no gases, yet it still takes the shared leak numbers, and its calibration file
    // sheet is 0.
    p.leak = kLeakCheck;
    p.signalInput = SignalInput("PDD calibration", "Please make sure the PDD signal input");
    p.retakeStartTime = false;
    p.calibrationFileSheet = 0;
    p.settleBeforeExhaust = false;
    p.ad = DecadeInput();
    p.signalCalibration = CalibrateAdFitting;
    p.signalValidation = CheckAdLinearity;
    p.fieldValidationNotice =
        "Sorry the PDD validion has no Gas to validate, only temperature control will be validated.";
    // Only the two zone 1 stages, no offset zones and an empty offset, with the flow meter not
    // first.
    p.heater = {.flowMeterFirst = false,
                .stages = ZoneOneStages("PDD"),
                .checkSamples = 15,
                .checkTolerance = 1,
                .restSetpoint = 90,
                .noHeaterText = "",
                .temperatureFormat = "",
                .offsetZones = {},
                .ambientOffset = false,
                .offset = {}};
    p.boxes = kPddBoxes;
    return p;
}

}  // namespace

// The seven profiles are built once, on the first call, as a function-local static. The returned
// pointer stays valid for the rest of the program. The search is linear, the first match wins, and
// an unknown kind yields nullptr.
const DetectorProfile* DetectorProfileOf(int kind) {
    static const std::array<DetectorProfile, 7> profiles{Fid(), Npd(), Gdi(), Ecd(), Tcd(), Fpd(), Pdd()};
    for (const DetectorProfile& profile : profiles)
        if (profile.kind == kind) return &profile;
    return nullptr;
}

}  // namespace benchcal
