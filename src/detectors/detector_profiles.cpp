// The detector kinds side by side: their gas channels, signal converters,
// heaters, messages and task boxes. The procedures read these rows; a kind
// that comes later is a row here plus its own few steps.
#include <array>

#include "detectors/detector_profile.h"
#include "workbook/gas_tables.h"

namespace benchcal {

namespace {

using C = DetectorChannel;
namespace sheet = workbook::tbl;

constexpr double kPointSeconds = 180;
constexpr double kHoldSeconds = 30;  // a point of these channels' linearity is held this long
constexpr double kNoHeliumFactor = 1;
constexpr double kDeviation = 3;     // ml/min

// How most channels word their calibration: "Cleaning Air Flow path @".
GasPassTexts CalibrationTexts(const std::string& gas, const std::string& setpointGas) {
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

struct ChannelWaits {
    double paramA;
    double calibrationCleaning;
    double linearityCleaning;
    int samples;
    double tolerance;
    bool linearityHold;
};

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
    gas.calibration.point = {w.samples, w.tolerance, kPointSeconds};
    gas.linearity.cleaningSeconds = w.linearityCleaning;
    gas.linearity.point = {w.samples, w.tolerance, kPointSeconds, w.linearityHold ? kHoldSeconds : 0};
    return gas;
}

// FID and NPD channels: hydrogen, air and make-up nitrogen by name.
void NameHydrogen(GasChannelProfile& gas, double baselineTolerance) {
    gas.settingText = "Setting tables for Hydrogen Flow calibration...";
    gas.cfText = " Hydrogen CF is out of limits (<0.999):";
    gas.actualLabel = "ml/min - Act. H2 Flow:";
    gas.calibration.texts = CalibrationTexts("Hydrogen", "Hydrogen");
    gas.linearity.texts = LinearityTexts("Hydrogen");
    gas.leak = LeakTexts(baselineTolerance, 0.3, "Hydrogen", "Hydrogen", "Hydrogen valve is leaking ", "hydrogen");
}

void NameAir(GasChannelProfile& gas) {
    gas.settingText = "Setting tables for Air Flow calibration...";
    gas.cfText = " Air CF is out of limits (<0.999):";
    gas.actualLabel = "ml/min - Act. Air Flow:";
    gas.calibration.texts = CalibrationTexts("Air", "Air");
    gas.linearity.texts = LinearityTexts("Air");
    gas.leak = LeakTexts(0.3, 5.0, "Air", "Air", "Air valve is leaking ", "Air");
}

void NameMakeup(GasChannelProfile& gas) {
    gas.settingText = "Setting tables for Make-Up (N2) Flow calibration...";
    gas.cfText = " Make-Up (N2) CF is out of limits (<0.999):";
    gas.actualLabel = "ml/min - Act. Flow:";
    gas.calibration.texts = CalibrationTexts("Make-Up (N2)", "Make-up (N2)");
    gas.linearity.texts = LinearityTexts("Make-up (N2)");
    gas.leak = LeakTexts(0.3, 0.3, "N2 Make-up", "N2", "N2 Make-up valve is leaking ", "N2 Make-up");
}

// GDI channels: "Gas 1" to "Gas 3", all fed with helium. A leaking valve's
// text names none of them.
GasChannelProfile GdiChannel(int slot, double heliumFactor, const ChannelWaits& waits, const std::string& label,
                             const std::string& leakFlow) {
    const std::string gas = "Gas " + std::to_string(slot);
    GasChannelProfile profile = Channel(slot, sheet::FidMkup, jig_valve::kCarrierIn, heliumFactor, waits);
    profile.settingText = "Setting tables for " + gas + " Flow calibration...";
    profile.cfText = " " + gas + " CF is out of limits (<0.999):";
    profile.actualLabel = label;
    profile.calibration.texts = CalibrationTexts(gas, gas);
    profile.linearity.texts = LinearityTexts(gas);
    profile.leak = LeakTexts(0.3, slot == 2 ? 5.0 : 0.3, leakFlow, gas, "One of the proportional valve is leaking ",
                             leakFlow);
    profile.leak.valveText = "Prop valve check - Actual " + gas + " Flow (ml/min):";
    return profile;
}

PromptText Sealing(const char* title, const char* first, const char* second) {
    return {title, {first, second, "Flow meter, and make sure the F. meter is ON", "", "Please press OK when ready."}};
}

PromptText SignalInput(const char* title, const char* first) {
    return {title,
            {first, "is properly connected to the current generator", "Keytley 6430 and the current generator is ON",
             "", "Please press OK when ready."}};
}

// The current points of the FID and NPD: 2 pA for the linearity check only,
// then 5 pA and the decades 10 pA to 1 µA.
constexpr std::array<double, 8> kCurrents{2, 5, 10, 100, 1'000, 10'000, 100'000, 1'000'000};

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
constexpr KindBoxRules kGdiBoxes{kBoxFactoryDesign,         BoxCaption("Gas 1 Calibration"),
                                 BoxCaption("Gas 2 Calibration"), BoxCaption("Gas 3 Calibration"),
                                 kBoxHidden,                 kBoxDesign,
                                 kBoxDesign};

// The heaters of these kinds regulate at 90 °C and 100 °C.
HeaterProfile Heater(int samples, std::string noHeaterText, bool offsetCalibration) {
    return {.flowMeterFirst = true,
            .stages = {{90, 70, 110}, {100, 80, 120}},
            .checkSamples = samples,
            .checkTolerance = 1,
            .restSetpoint = 90,
            .noHeaterText = std::move(noHeaterText),
            .offsetCalibration = offsetCalibration,
            .offset = {30, 0.1, 300}};
}

constexpr LeakCheckProfile kLeakCheck{.valveLimit = 1, .regulationFraction = 0.5, .regulationLimit = 5,
                                      .waitSeconds = 120};

DetectorProfile Fid() {
    DetectorProfile p;
    p.kind = detector_kind::kFid;
    p.name = "FID";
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
    p.factoryPreparation = {{ChannelOp::WritePidProportional, C::Gas1, kPidFromFileH2},
                     {ChannelOp::WritePidProportional, C::Gas2, 200'000},
                     {ChannelOp::WritePidProportional, C::Gas3, kPidFromFileN2}};
    p.retakeStartTime = false;
    p.calibrationFileSheet = sheet::FidAir;
    p.settleBeforeExhaust = false;
    p.ad = CurrentInput(true, {0, 4000, 1000, 1000, 500, 300, 300, 300}, {0.05, 0.05, 0.2, 2, 2, 50, 100, 2000},
                        {0.3, 0.3, 0.5, 5, 50, 1000, 20000, 70000});
    p.heater = Heater(15, "", true);
    p.boxes = kFidBoxes;
    return p;
}

DetectorProfile Npd() {
    DetectorProfile p;
    p.kind = detector_kind::kNpd;
    p.name = "NPD";
    GasChannelProfile hydrogen = Channel(1, sheet::NpdH2, jig_valve::kHydrogenIn, 2, {0.01, 60, 60, 15, 0.05, true});
    NameHydrogen(hydrogen, 0.05);
    GasChannelProfile air = Channel(2, sheet::NpdAir, jig_valve::kAirIn, 0.9, {0.1, 30, 30, 10, 0.3, false});
    NameAir(air);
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
    p.settleBeforeExhaust = true;
    p.ad = CurrentInput(false, {0, 10000, 5000, 5000, 1000, 500, 500, 500}, {0.05, 0.05, 0.3, 7, 7, 100, 200, 3000},
                        {0.3, 0.3, 0.8, 8, 80, 1000, 20000, 70000});
    p.heater = Heater(10, "", true);
    p.boxes = kNpdBoxes;
    return p;
}

DetectorProfile Gdi() {
    DetectorProfile p;
    p.kind = detector_kind::kGdi;
    p.name = "GDI";
    p.gases = {GdiChannel(1, kNoHeliumFactor, {0.1, 90, 60, 10, 0.1, true}, "ml/min - Act. Gas 1 Flow:", "Gas 1"),
               GdiChannel(2, kNoHeliumFactor, {0.1, 90, 45, 10, 0.3, false}, "ml/min - Act. Gas 2 Flow:", "Gas 2"),
               GdiChannel(3, 0.9, {0.1, 60, 45, 10, 0.1, false}, "ml/min - Act. Flow:", "Gas 3 Gas 3")};
    p.leak = kLeakCheck;
    p.sealing = Sealing("GDI calibration", "Please make sure the GDI is fully sealed.",
                        "Also make sure it is connected to");
    for (C gas : {C::Gas1, C::Gas2, C::Gas3}) p.preparation.push_back({ChannelOp::WriteParamC, gas, 50});
    for (C gas : {C::Gas1, C::Gas2, C::Gas3}) p.preparation.push_back({ChannelOp::WriteParamD, gas, 0});
    p.preparation.push_back(Set(C::TemperatureParam, 400));
    p.preparation.push_back(Set(C::InputRange, 0));  // 10 V
    p.afterGasCalibration = {Set(C::InputRange, 0)};
    p.retakeStartTime = true;
    p.calibrationFileSheet = sheet::FidMkup;
    p.settleBeforeExhaust = false;
    p.ad = VoltageInput();
    p.heater = Heater(15, "The GDI is missing the heater and PT100", false);
    p.boxes = kGdiBoxes;
    return p;
}

}  // namespace

const DetectorProfile* DetectorProfileOf(int kind) {
    static const std::array<DetectorProfile, 3> profiles{Fid(), Npd(), Gdi()};
    for (const DetectorProfile& profile : profiles)
        if (profile.kind == kind) return &profile;
    return nullptr;
}

}  // namespace benchcal
