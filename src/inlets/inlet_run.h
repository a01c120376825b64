#pragma once
// What every inlet procedure works with: the session, the module, the bench
// ports, the gas set-point workbook, the report record and where the report
// goes, and the kind's profile (its texts, limits and sequences). One run
// serves one task on one position.
#include <string>
#include <vector>

#include "inlets/GCInjGlb.h"
#include "workbook/inlet_report.h"

namespace benchcal {

struct Session;
class Instrument;
class MeterPorts;

namespace workbook {
class frmExcelGasTables;
}

// Where a finished linearity check puts its report: a window in the
// program, a file for the command-line runner and the tests.
class InletReportSink {
public:
    virtual ~InletReportSink() = default;
    // Fills the report of the kind from the record, saves it under the
    // serial number and shows it. 0 when saved; -1 (operator told) when not.
    virtual int Deliver(int kind, workbook::InletReportRecord& record, bool validationOnly) = 0;
};

// A message box: its title and lines (joined by carriage returns).
struct PromptText {
    const char* title;
    std::vector<const char*> lines;
};

// What tells one inlet kind from another in the procedures.
struct InletProfile {
    int kind;
    InletFamily family;
    const char* word;               // "SSL", "PTV", "He-Saver", "GSV" in texts
    std::vector<PromptText> preparation;  // shown before the gas tasks, in order
    double manifoldMax[3];          // pressure, split, purge calibrations (°C)
    bool hasPurge;
    int splitSheet;                 // gas workbook selector of the split channel
    double leakStartSplit;          // split flow while the leak check pressurises
    double leakMinPressure;         // kPa the leak check must reach
    double tightnessLimit;          // kPa the sealed inlet may lose in 90 s
    double splitValidationTolerance;
    double purgeValidationTolerance;
    int heaterOffsetWindow;         // samples of the offset calibration wait
    double heaterOffsetTolerance;
};

const InletProfile& ProfileOf(int kind);

struct InletRun {
    Session& session;
    Instrument& gc;
    MeterPorts& ports;
    workbook::frmExcelGasTables& book;
    workbook::InletReportRecord& record;
    InletReportSink& report;
    const InletProfile& profile;
    int side;
    bool validationOnly = false;
};

}  // namespace benchcal
