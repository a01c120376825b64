/*
 * Drives recorded runs to chosen endings for tests. RunScenario turns a scenario kind into a
 * Scenario row. It optionally notes the Inlet-P correlation figure, waits on the session, and
 * delivers an SSL inlet report whose verdict comes from that row. It then sets the session's
 * status text and Escape flag, and OutcomeOf derives the result from them. ScenarioBench::Run
 * passes kScenarioEntry to RunRecorded with the bench's session, instrument, ports, workbook and
 * report file, so the run goes through the same recording path as a catalogue run. MadeUpEntry
 * builds a finished, passed calibrate RunRecord directly, without running anything.
 */
#include "scenario_runs.h"

#include <QUuid>

#include "core/services.h"
#include "workbook/inlet_report.h"

namespace benchcal::testing {

namespace {

// One row per scenario kind: the status text to leave (null means ErrorStatusText(2) is used
// instead), whether Escape counts as pressed, whether a report is delivered, the verdict the
// report's check returns, and a wait in milliseconds before the report.
struct Scenario {
    const char* status;
    bool escape;
    bool report;
    bool passes;
    int waitMs;
};

// Any kind not listed falls to the default row, so kPassing and every unknown value finish with a
// passed report and no wait.
Scenario ScenarioOf(int kind) {
    switch (kind) {
    case scenario::kFailing: return {nullptr, false, true, false, 0};
    case scenario::kStopped: return {"Timeout waiting pressure stability on Front Inj", true, false, false, 0};
    case scenario::kWaiting: return {"Finished.", false, true, true, 10000};
    default: return {"Finished.", false, true, true, 0};
    }
}

Outcome RunScenario(const ProcedureRequest& request) {
    const Scenario s = ScenarioOf(request.kind);
    Session& session = request.session;
    // The figure is noted before the wait and before the report decision, so even the kStopped
    // row, which delivers no report, leaves the correlation figure when a figures sink is given.
    if (request.figures)
        request.figures->Correlation("Inlet-P", kCorrelation);
    if (s.waitMs > 0)
        WaitMs(session, s.waitMs);
    if (s.report) {
        // Reports of different runs differ: the kind and the time are in them.
        const QString stamp = QStringLiteral("%1 at %2").arg(request.kind).arg(session.clock.SecondsOfDay(), 0, 'f', 3);
        // The check lambda captures stamp and s by reference, so it is only usable while this call
        // is still running; it writes the stamp into cell (5, 3) of sheet 1 and returns s.passes
        // as the report's verdict.
        request.report.Deliver({"frmReportSSL", workbook::InletReportTemplate(workbook::InletReportKind::Ssl)
                                                    .toStdString(),
                                request.serial, [&](workbook::Workbook& book) {
                                    book.sheet(1).setText(5, 3, stamp);
                                    return s.passes;
                                }});
    }
    // Status and Escape are written after the report and just before OutcomeOf reads them;
    // kStopped thus ends with its timeout text and Escape pressed.
    session.StatusText = s.status ? s.status : ErrorStatusText(2);
    session.EscPressed = s.escape;
    return OutcomeOf(session);
}

// Accepts every kind, so kScenarioEntry serves any scenario number passed to Run.
bool AnyKind(int) { return true; }

constexpr CatalogueEntry kScenarioEntry{.family = ModuleFamily::Inlet,
                                        .task = ModuleTask::Validate,
                                        .command = "validate",
                                        .serves = AnyKind,
                                        .run = RunScenario};

}  // namespace

// The jig ports are pointed at the bench but not opened; the workbook and report file are built on
// the session that BenchSession already set up.
ScenarioBench::ScenarioBench() {
    UseJigPorts(false);
    book = std::make_unique<workbook::frmExcelGasTables>(session);
    report = std::make_unique<ReportFile>(session);
    session.OperatorName = "Ann";
}

Outcome ScenarioBench::Run(int kind, const std::string& serial, RunRecorder* recorder) {
    // Escape is cleared first because a kStopped run leaves it set, which would otherwise carry
    // over into the next run on the same bench.
    session.EscPressed = false;
    // The run is recorded under the Front Inj position with the caller's recorder; its start time
    // is the bench clock's current second of the day.
    return RunRecorded(kScenarioEntry,
                       {.session = session, .gc = *gc, .ports = *ports, .book = *book, .report = *report, .index = 0,
                        .kind = kind, .serial = serial, .startTime = clock.SecondsOfDay()},
                       {"Front Inj", recorder});
}

std::string ScenarioBench::ReportPath(const std::string& serial) const {
    // Plain concatenation: folder path, then kTestedModulesFolder, a slash, the serial and ".xls";
    // no separator is added between the folder path and kTestedModulesFolder.
    return folder.Path() + kTestedModulesFolder + "/" + serial + ".xls";
}

RunRecord MadeUpEntry(const std::string& serial, const std::string& station, const std::string& started) {
    RunRecord r;
    // A new UUID on each call keeps two entries distinct even when serial, station and start are
    // the same.
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    r.station = station;
    r.position = "Back Inj";
    r.family = "Inlet";
    r.kind = 1;
    r.serial = serial;
    r.operatorName = "Ann";
    r.started = started;
    // Start and end are the same instant.
    r.ended = started;
    r.procedure = "calibrate";
    r.tasks = {"Pressure Calibration", "Check linearity and create report"};
    r.statusText = "Finished.";
    r.statusCode = 10;
    r.outcome = "finished";
    r.verdict = "passed";
    r.figures.insert(QStringLiteral("cf"), QJsonObject{{QStringLiteral("Inlet-P"), kCorrelation}});
    return r;
}

}  // namespace benchcal::testing
