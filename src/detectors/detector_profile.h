#pragma once
// What tells one detector kind from another in the procedures: its gas
// channels with their sheets, jig supplies, parameters, waits and texts,
// its signal converter's points and limits, its heater's checks, the
// messages shown before a calibration and the task window's boxes. The
// procedures are written once on these rows.
#include <array>
#include <string>
#include <vector>

#include "detectors/detector_commands.h"
#include "procedures/heater_steps.h"
#include "procedures/steps.h"
#include "procedures/table_swap.h"
#include "procedures/task_boxes.h"

namespace benchcal {

struct DetectorRun;
// A kind's own step: 0, or -1 with the reason in StatusText.
using DetectorStep = int (*)(DetectorRun&);

// The task window's boxes of a detector (TaskSelection entries); gas
// channel n of a kind sits in the box of its slot.
namespace detector_task {
inline constexpr int kLeakCheck = 0;
inline constexpr int kGasSlot1 = 1;  // slots 1 to 3 in boxes 1 to 3
inline constexpr int kAdFitting = 4;
inline constexpr int kLinearityReport = 5;
inline constexpr int kVerifyTemperature = 6;
}  // namespace detector_task

// The texts of one pass over a channel's set-points (the calibration, or
// the linearity check).
struct GasPassTexts {
    std::string firstWaiting;
    std::string cleaningWaiting;
    std::string cleaningPrefix;  // + set-point + actual-flow label + flow ...
    std::string pointPrefix;
    std::string timeout;         // + side
    std::string missedAfterCleaning;  // + side
    std::string missedAtPoint;        // + side
};

struct GasPass {
    double cleaningSeconds;
    Stability point;  // samples, tolerance, time-out and minimum hold of a point
    GasPassTexts texts;
};

// The valves leak check of one channel: its waits' tolerances and texts.
struct GasLeakCheck {
    double baselineTolerance;
    double valveTolerance;
    double regulationTolerance;
    std::string baselineText;
    std::string timeoutText;  // + side
    std::string valveText;
    std::string leakingText;  // + side
    std::string regulationText;
    std::string notRegulatingText;  // + side
};

// A channel that starts its points from below after the cleaning: set to its
// lowest set-point, switched off, a pause, on again; before or after the
// outlet moves to the flow meter.
enum class GasRearm { None, AfterOutlet, BeforeOutlet };

struct GasChannelProfile {
    int slot;  // 1 to 3: the task box and the report's gas block
    DetectorChannel channel;  // a kind with one channel has it in slot 3
    int sheet;   // of the gas set-point workbook
    int supply;  // the jig output that feeds it
    double paramA;
    double heliumFactor;          // on the meter's reading with "Use Helium for all Detector gases"
    double pidBeforeCalibration;  // PID proportional written first; 0 for none
    double allowedDeviation;      // ml/min between the set-point and the module's flow
    std::string settingText;
    std::string cfText;  // after the side, before the CF
    std::string actualLabel;
    GasPass calibration;
    GasPass linearity;
    GasLeakCheck leak;
    double cfShortfall = kCfShortfall;
    bool setpointFactor = true;  // the linearity check's points × SetpointFactor
    GasRearm rearm = GasRearm::None;
};

// The whole valves leak check: how far a closed valve may let the flow
// move, where the channels regulate afterwards and how close.
struct LeakCheckProfile {
    double valveLimit;          // ml/min from the baseline
    double regulationFraction;  // of the full scale
    double regulationLimit;     // ml/min
    double waitSeconds;
    bool riseOnly = false;         // only a flow above the baseline counts as a leak
    double baselineSeconds = 0;    // the baseline's wait; 0: waitSeconds
    double leaveFraction = 0;      // supplies closed and channels left at this part of their full scale; 0: regulating
};

// One point of the signal converter: what the source feeds, and the
// fitting's and the linearity check's waits and limit there.
struct AdPoint {
    double set;             // pA, or mV for a voltage input
    double fitTolerance;    // Hz; 0 where the fitting takes no point
    double levelTolerance;  // of the level's stability wait
    double limit;           // allowed level error
};

struct AdProfile {
    bool voltage = false;        // fed volts; offset and scale read instead of the polynomial
    bool fitting = false;        // has the A/D fitting
    bool fitOnMeasured = false;  // the fit's x: measured (else expected) frequency / 1 MHz
    double designCurrent = 1;    // pA the converter puts at 1 MHz
    std::array<AdPoint, 8> points{};  // point 0 only for the linearity check, when its set is not 0
    double levelPerSet = 1;      // level units per unit fed (0.001: nA for pA)
    int levelDecimals = 2;       // the level as the status line cuts it
    std::string levelUnit;       // " pA  "
};

// A heater zone whose offset is calibrated, and how its waits are worded.
struct OffsetZone {
    DetectorChannel zone;
    HeaterTexts texts;
};

struct HeaterProfile {
    bool flowMeterFirst;  // with factory meters the check reads the flow meter first
    std::vector<HeaterStage> stages;
    int checkSamples;
    double checkTolerance;
    double restSetpoint;
    std::string noHeaterText;  // when the heater cannot be switched on; empty: error 1
    std::string temperatureFormat = "";  // of the check's status line; empty: number text
    // Calibrated in turn, each only after the one before finished; none: no
    // offset calibration.
    std::vector<OffsetZone> offsetZones = {};
    bool ambientOffset;  // against the room's temperature at 25 °C
    Stability offset;    // each round's wait
};

struct DetectorProfile {
    int kind;
    std::string name;  // "FID": texts, titles, the report
    std::vector<GasChannelProfile> gases;
    LeakCheckProfile leak;
    PromptText sealing;      // before the gas tasks
    PromptText signalInput;  // before the A/D fitting, with the source's reset; no title: none
    // Written before the tasks: always, and in a factory installation only
    // (kPidFromFile values: from the FID's PID parameter file); after the
    // gas calibrations.
    Writes preparation;
    Writes factoryPreparation;
    Writes afterGasCalibration;
    bool retakeStartTime;  // the calibration starts its clock again
    int calibrationFileSheet;
    bool settleBeforeExhaust;  // a pause before the linearity check's outlet leaves the meter
    double manifoldMax = 50;   // °C, at the end of a gas calibration
    // The A/D box's task and the signal's check in the linearity task (factory
    // meters only); nullptr: none.
    DetectorStep signalCalibration = nullptr;
    DetectorStep signalValidation = nullptr;
    // Shown by a validation without factory meters, which then checks the
    // temperature only: the kind has nothing else to check without the bench.
    std::string fieldValidationNotice;
    AdProfile ad;
    HeaterProfile heater;
    KindBoxRules boxes;
};

// A preparation write's value taken from the FID's PID parameter file.
inline constexpr double kPidFromFileH2 = -1e9 + 1;
inline constexpr double kPidFromFileN2 = -1e9 + 2;

// nullptr for a kind without detector procedures.
const DetectorProfile* DetectorProfileOf(int kind);

}  // namespace benchcal
