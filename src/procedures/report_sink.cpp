/*
 * Saves a procedure's report as a file and writes the session's status log beside it.
 * ReportFile::Deliver loads the named template and lets the request's fill enter the figures. It
 * then saves the book under the serial number in the tested-modules folder and, on success, logs
 * the path and writes the .log file. A failed load or save sets StatusText to the not-written text
 * and returns -1.
 */
#include "procedures/report_sink.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/services.h"
#include "core/session.h"
#include "core/text_file.h"
#include "workbook/report_file.h"
#include "workbook/template_loader.h"

namespace benchcal {

std::string ReportNotWrittenText(const std::string& serial) {
    return "Unable to write Report excel file: " + serial + ".xls";
}

// The seconds of the day are truncated, so 45296.7 prints as "12:34:56 ". Carriage returns become
// blanks, so a status text joined with "\r" stays on one line.
std::string StatusLogLine(const Session::StatusLogLine& line) {
    const int whole = static_cast<int>(line.secondsOfDay);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d ", whole / 3600 % 24, whole / 60 % 60, whole % 60);
    std::string text = line.text;
    std::replace(text.begin(), text.end(), '\r', ' ');
    return stamp + text;
}

std::vector<std::string> StatusLogLines(const Session& session) {
    std::vector<std::string> lines;
    for (const auto& line : session.StatusLog)
        lines.push_back(StatusLogLine(line));
    return lines;
}

bool SaveStatusLogBeside(const Session& session, const std::string& reportPath) {
    // replace_extension swaps only the last suffix, so "ABC.xls" gives "ABC.log" in the same
    // folder.
    const std::filesystem::path log = std::filesystem::path(reportPath).replace_extension(".log");
    return WriteLinesWhole(log.string(), StatusLogLines(session));
}

int ReportFile::Deliver(const ReportRequest& request) {
    // All three results are reset first, so that a failed delivery never reports the previous
    // delivery's file.
    made_ = false;
    passed_ = false;
    path_.clear();
    workbook::TemplateLoad load = workbook::loadNamedTemplate(QString::fromStdString(request.templateName));
    if (!load.workbook) {
        session_.StatusText = ReportNotWrittenText(request.serial);
        return -1;
    }
    // Passed is set from the fill even when the save then fails; Made stays false in that case.
    passed_ = request.fill(*load.workbook);
    const workbook::SaveOutcome saved = workbook::SaveBookUnderSerial(*load.workbook, session_.ProgramFolder(),
                                                                      QString::fromLatin1(kTestedModulesFolder),
                                                                      QString::fromStdString(request.serial));
    if (!saved.ok) {
        // The operator sees the save error in a message box before StatusText takes the short
        // failure text.
        session_.op.Ask({ReportNotWrittenText(request.serial) + "\n" + saved.error.toStdString(), session_.TitleText,
                         Buttons::Ok, Icon::Critical});
        session_.StatusText = ReportNotWrittenText(request.serial);
        return -1;
    }
    made_ = true;
    path_ = saved.path.toStdString();
    session_.StatusLog.push_back({session_.clock.SecondsOfDay(), "Report saved as " + path_});
    // The log is a companion: the report stands even when it cannot be written.
    if (!SaveStatusLogBeside(session_, path_))
        DebugLog(session_, "Status log", "not written beside", path_, "");
    return 0;
}

}  // namespace benchcal
