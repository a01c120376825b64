#pragma once
// The procedure catalogue: every module family registers its procedures
// once (what they are called, which kinds they serve, their tasks and how
// they run), and the modules window, the command-line runner and the tests
// all read it. Adding a family adds one registration, no switch elsewhere.
#include <span>
#include <string>
#include <string_view>

#include "procedures/outcome.h"
#include "procedures/procedure_run.h"
#include "procedures/report_sink.h"
#include "procedures/task_boxes.h"

namespace benchcal {

class RunFigures;

enum class ModuleFamily { Detector, Inlet, AuxPressure, AuxTemperature, Aoi };
enum class ModuleTask { Calibrate, Validate, Manual, ShowAD, TemperatureOffset };

// What a procedure starts with, whoever starts it.
struct ProcedureRequest {
    Session& session;
    Instrument& gc;
    MeterPorts& ports;
    workbook::frmExcelGasTables& book;
    ReportSink& report;
    int index;           // side, or module index
    int kind;
    std::string serial;  // for the family's report record
    double startTime;    // seconds of the day
    RunFigures* figures = nullptr;  // the run's key figures, when they are recorded
};

// A task box by the name the command line gives it ("--tasks leak,ch1").
struct TaskOption {
    std::string_view name;
    int box;
};

struct CatalogueEntry {
    ModuleFamily family;
    ModuleTask task;
    std::string_view command;  // the command line's verb: calibrate, validate, offset
    bool (*serves)(int kind);
    Outcome (*run)(const ProcedureRequest& request);
    // The task window's boxes of a kind (calibrations only), and their names.
    TaskBoxes (*boxes)(int kind, bool factory) = nullptr;
    std::span<const TaskOption> taskOptions = {};
};

// Every registered procedure.
std::span<const CatalogueEntry> ProcedureCatalogue();
// The procedure of a family and task for a kind; nullptr when this build
// has none.
const CatalogueEntry* FindProcedure(ModuleFamily family, ModuleTask task, int kind);

}  // namespace benchcal
