#pragma once
// The oven performance evaluation: through board frames only, the oven
// settles at 40 and 50 °C, holds 50 °C while its power is read, heats past
// 350 °C, cools to 50 °C and heats again to 350 °C, timing both, and holds
// 350 °C while its power is read. The record goes to the report and is
// appended to the shared result file.
#include <optional>
#include <string>

#include "oven/oven_run.h"

namespace benchcal {

class OvenBoard;

struct OvenPerformanceRecord {
    // Read when the window opens.
    std::string SerialNumber;
    std::optional<float> ACMains;  // volts; nothing until the unit gave it
    std::optional<bool> EModel;
    // Filled by the evaluation.
    std::string Operator;
    std::string TestDate;       // "mmmm dd, yyyy"
    std::string TotalEvalTime;  // "###0.0" minutes and " (min.)"
    float TLowSet = 50, THighSet = 350;
    float HeatingTime = 0, CoolingTime = 0;  // whole seconds
    float Pwl50 = 0, Pwl350 = 0;             // percent
    float HeatingSpec = 240, CoolingSpec = 180;
    float Pwl50Spec = 12, Pwl350Spec = 37;
    float HeatingMargin = 15, CoolingMargin = 15;
    float Pwl50Tol = 2, Pwl350Tol = 5;
    std::string AppendedTo;  // the result file the record went to; "" until appended
};

// The limits of the model and mains: the base values, then the E
// model's, then those for low mains (below 160 V).
void ApplyOvenSpecs(OvenPerformanceRecord& record);

// The unit's identity the evaluation needs: serial number, mains voltage
// and model; what the unit did not answer stays empty.
void ReadOvenUnit(OvenBoard& board, OvenPerformanceRecord& record);

// Where the appended records go.
struct OvenResultTarget {
    std::string path;                // the shared result file
    std::string programVersion = "1.00.76";
};

// 0 when the evaluation ran to the end and its report and record were made.
// A run that stops early sets the oven to a safe set-point and tells the
// operator. With the run's recorder, the evaluation is an entry of the
// results history, however it ended. The board's keep-alive must go through `board` as well.
Outcome EvaluateOvenPerformance(OvenRun& run, OvenBoard& board, OvenPerformanceRecord& record,
                                const OvenResultTarget& target);

}  // namespace benchcal
