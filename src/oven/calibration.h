#pragma once
// The oven board calibration against the oven meter, and the oven
// temperature offset adjustment against a reading the operator types.
#include <array>
#include <string>

#include "oven/oven_run.h"

namespace benchcal {

// The steps of a calibration: three at 75 °C, three at 300 °C; what the
// board and the meter read at the end of each.
struct OvenCalibrationRecord {
    std::array<float, 6> TSet{75, 75, 75, 300, 300, 300};
    std::array<float, 6> TAct{};
    std::array<float, 6> TExtAct{};
    std::array<float, 6> raw18{}, raw19{};  // the board's raw readings, not reported
    int waits = 0;                          // stability waits done
};

// The board's correction terms: offsets at 75 °C (parameters 1F, 21) and
// gains at 300 °C (27, 29), as last written.
struct OvenCorrections {
    int c1F = 0, c21 = 0, c27 = 10000, c29 = 10000;
};

inline constexpr float kOvenTolerance = 0.75f;
// A board that is not within tolerance after this many evaluations at
// 300 °C does not converge.
inline constexpr int kMaxOvenPasses = 5;

// The corrections from the readings at 75 °C (step 3) and at 300 °C (step 6).
void CorrectLowPoint(OvenCorrections& c, const OvenCalibrationRecord& r);
void CorrectHighPoint(OvenCorrections& c, const OvenCalibrationRecord& r);

// Calibrates the board; serial is the cassette's, for the report (saved as
// "OvSN-" + serial). Finished once the report has been delivered; a run
// that stops early puts the board's parameters back as they were and the
// oven to a safe set-point, and tells the operator.
Outcome CalibOven(OvenRun& run, const std::string& serial, OvenCalibrationRecord& record);

// The offset that makes the board read the meter, from the set-point T and
// the meter reading M: M - T to a tenth of a degree.
double OvenOffsetFor(double T, double M);
Outcome AdjustOvenTemperatureOffset(OvenRun& run);

}  // namespace benchcal
