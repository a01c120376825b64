#pragma once
// The history as people read it: a table of the newest entries, CSV for a
// spreadsheet (every column, the key figures as JSON), JSON for programs.
// Times are shown in local time.
#include <string>
#include <vector>

#include "procedures/run_record.h"

namespace benchcal::history {

// Where the run's report is now: its archive copy once a later run
// replaced it; "" when the run made none.
std::string ReportLocation(const RunRecord& record);
std::string FileLocation(const RecordedFile& file);

std::string HistoryTable(const std::vector<RunRecord>& records);
std::string HistoryCsv(const std::vector<RunRecord>& records);
std::string HistoryJson(const std::vector<RunRecord>& records);

}  // namespace benchcal::history
