#pragma once
// Runs that end as a test needs, through the one place every catalogue run
// ends: a stand-in catalogue entry whose kind picks how it ends (it may
// save a report, note a key figure, wait), on the virtual bench's
// instrument; and entries made up whole for the store's own tests.
#include <memory>
#include <string>

#include "bench_session.h"
#include "procedures/report_sink.h"
#include "procedures/run_record.h"
#include "workbook/gas_tables.h"

namespace benchcal::testing {

namespace scenario {
inline constexpr int kPassing = 0;   // "Finished.", a passed report
inline constexpr int kFailing = 1;   // a meter's error, a failed report
inline constexpr int kStopped = 2;   // stopped with Escape, no report
inline constexpr int kWaiting = 3;   // waits ten seconds, then as kPassing
}  // namespace scenario

inline constexpr double kCorrelation = 0.99991;

struct ScenarioBench : BenchSession {
    ScenarioBench();
    Outcome Run(int scenario, const std::string& serial, RunRecorder* recorder);
    std::string ReportPath(const std::string& serial) const;

    std::unique_ptr<workbook::frmExcelGasTables> book;
    std::unique_ptr<ReportFile> report;
};

// An entry as a run would leave it.
RunRecord MadeUpEntry(const std::string& serial, const std::string& station, const std::string& started);

}  // namespace benchcal::testing
