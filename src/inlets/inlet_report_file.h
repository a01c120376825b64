#pragma once
// The inlet report without a window: filled from the record and saved in
// "Tested modules" under the serial number, for the command-line runner
// and the tests. The program's report window does the same and then shows
// itself.
#include <string>

#include "inlets/inlet_run.h"

namespace benchcal {

class InletReportFile : public InletReportSink {
public:
    explicit InletReportFile(Session& session) : session_(session) {}

    int Deliver(int kind, workbook::InletReportRecord& record, bool validationOnly) override;

    // Whether a report file was saved by the last delivery.
    bool Made() const { return made_; }
    bool Passed() const { return passed_; }
    // Where the report was saved; empty when it was not.
    const std::string& Path() const { return path_; }

private:
    Session& session_;
    bool made_ = false;
    bool passed_ = false;
    std::string path_;
};

}  // namespace benchcal
