#pragma once
// A detector report record as a run of each kind leaves it: three gas
// tables of seven points and the signal block of the kind's linearity
// check (the ECD: its cell validation).
#include <array>
#include <vector>

#include "detectors/detector_commands.h"
#include "workbook/detector_report.h"

namespace benchcal::testing {

// Readings off their set-point by `spread` (a fraction; the module reads
// high, the meter low); with 0 every reading is on its set-point. The
// report is made at 10:00, 15.5 minutes after the start.
inline workbook::DetectorReportRecord DetectorRecord(int kind, float spread = 0) {
    namespace dk = detector_kind;
    workbook::DetectorReportRecord r;
    r.Operator = "Anna";
    r.SerialNumber = "US1232030003";
    r.Date = "March 04, 2026";
    r.StartTime = 10 * 3600 - 930;
    const auto points = [spread](workbook::LinearitySection& s, std::vector<float> set, float fullScale) {
        for (std::size_t i = 0; i < set.size(); ++i) {
            s.Set[i] = set[i];
            s.Module[i] = set[i] * (1 + spread);
            s.Meter[i] = set[i] * (1 - spread);
        }
        s.Points = static_cast<std::int16_t>(set.size());
        s.FullScale = fullScale;
    };
    points(r.Gas[0], {5, 10, 20, 30, 40, 50, 60}, 100);
    points(r.Gas[1], {50, 100, 150, 200, 300, 400, 450}, 500);
    points(r.Gas[2], {5, 10, 20, 30, 40, 45, 50}, 50);
    auto& ad = r.Ad;
    switch (kind) {
    case dk::kFid:
    case dk::kNpd:
        ad.Set = {2, 5, 10, 100, 1000, 10000, 100000, 1000000};
        ad.Limit = kind == dk::kFid ? std::array<float, 8>{0.3f, 0.3f, 0.5f, 5, 50, 1000, 20000, 70000}
                                    : std::array<float, 8>{0.3f, 0.3f, 0.8f, 8, 80, 1000, 20000, 70000};
        break;
    case dk::kGdi:
        ad.Set = {0, 0.1f, 1, 10, 100, 1000, 5000, 10000};
        ad.Limit = {0, 20, 20, 20, 20, 50, 100, 200};
        break;
    case dk::kFpd:
    case dk::kPdd:
        ad.Set = {0, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
        ad.Limit = {0, 0.005f, 0.02f, 0.2f, 2, 10, 50, 500};
        break;
    case dk::kEcd:
        ad.Set = {0, 500, 496, 490, 475, 450, 425, 400};
        ad.ExpectedFrequency = {0, 3000, 40000, 100000, 250000, 500000, 750000, 1000000};
        ad.Limit = {0, 500, 2000, 3000, 4000, 5000, 10000, 15000};
        break;
    default:
        break;
    }
    // The level each point reads: pA or mV as fed in, nA for the FPD and
    // PDD, the cell frequency in kHz for the ECD.
    for (int p = 0; p < 8; ++p) {
        const float fed = kind == dk::kEcd ? ad.ExpectedFrequency[p] : ad.Set[p];
        const float unit = kind == dk::kFpd || kind == dk::kPdd || kind == dk::kEcd ? 1000 : 1;
        ad.Level[p] = fed / unit * (1 + spread / 10);
    }
    ad.Coefficients = {0.5f, 1, 0, 0, 0};
    r.LinearityPassed = true;
    r.AdValid = kind != dk::kTcd;
    return r;
}

}  // namespace benchcal::testing
