#pragma once
// Where a finished procedure puts its report: a window in the program, a
// file for the command-line runner and the tests. The family fills the
// report; the sink saves it in "Tested modules" under the serial number
// (and a window then shows it).
#include <functional>
#include <string>
#include <vector>

#include "core/session.h"

namespace benchcal {

namespace workbook {
class Workbook;
}

inline constexpr char kTestedModulesFolder[] = "Tested modules";

struct ReportRequest {
    std::string window;        // the report window of the kind ("frmReportSSL")
    std::string templateName;  // its design-time workbook
    std::string serial;        // the file's name, with ".xls"
    // Fills the loaded template; true when every check passed.
    std::function<bool(workbook::Workbook& book)> fill;
};

class ReportSink {
public:
    virtual ~ReportSink() = default;
    // 0 when the report was saved; -1 (operator told, StatusText set to the
    // failure) when it was not.
    virtual int Deliver(const ReportRequest& request) = 0;
};

// The text a report that could not be saved leaves in StatusText.
std::string ReportNotWrittenText(const std::string& serial);

// A status log line as "hh:mm:ss text", and the whole log so.
std::string StatusLogLine(const Session::StatusLogLine& line);
std::vector<std::string> StatusLogLines(const Session& session);
// Writes the status log beside a saved report (the same name, ".log"),
// whole or not at all; false when it could not be written.
bool SaveStatusLogBeside(const Session& session, const std::string& reportPath);

// The report as a file only: filled from its template and saved.
class ReportFile : public ReportSink {
public:
    explicit ReportFile(Session& session) : session_(session) {}

    int Deliver(const ReportRequest& request) override;

    // Whether the last delivery saved a report file, whether its checks
    // passed, and where it is.
    bool Made() const { return made_; }
    bool Passed() const { return passed_; }
    const std::string& Path() const { return path_; }

private:
    Session& session_;
    bool made_ = false;
    bool passed_ = false;
    std::string path_;
};

}  // namespace benchcal
