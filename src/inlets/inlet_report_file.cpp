/*
 * Fills and saves an inlet report workbook without a window, and records whether it was made,
 * whether it passed and where it was saved. Deliver first clears that state, then loads the kind's
 * template and fills it from the record. It marks the record as reported and saves it under the
 * serial number. It returns 0 on success, and -1 with StatusText set when the template fails to
 * load or the save fails.
 */
#include "inlets/inlet_report_file.h"

#include "core/session.h"
#include "workbook/report_file.h"
#include "workbook/template_loader.h"

namespace benchcal {

namespace {

workbook::InletReportKind ReportKindOf(int kind) {
    switch (kind) {
    case inlet_kind::kPtv: return workbook::InletReportKind::Ptv;
    case inlet_kind::kGsv: return workbook::InletReportKind::Gsv;
    case inlet_kind::kHeSaver: return workbook::InletReportKind::HeSaver;
    // Kinds without a report of their own use the SSL report.
    default: return workbook::InletReportKind::Ssl;
    }
}

constexpr char kReportFolder[] = "Tested modules";

}  // namespace

int InletReportFile::Deliver(int kind, workbook::InletReportRecord& record, bool validationOnly) {
    // Clearing first means a failed delivery never shows the previous delivery's path or verdict.
    made_ = false;
    passed_ = false;
    path_.clear();
    const workbook::InletReportKind report = ReportKindOf(kind);
    workbook::TemplateLoad load = workbook::loadNamedTemplate(workbook::InletReportTemplate(report));
    const std::string name = record.SerialNumber + ".xls";
    if (!load.workbook) {
        session_.StatusText = "Unable to write Report excel file: " + name;
        return -1;
    }
    // The end time is stamped just before filling, so the report carries the moment it was
    // written.
    record.EndTime = static_cast<float>(session_.clock.SecondsOfDay());
    workbook::InletReportOptions options;
    options.validationOnly = validationOnly;
    options.useFactoryMeters = session_.UseFactoryMeters;
    passed_ = workbook::FillInletReport(*load.workbook, report, record, options);
    record.ReportMade = true;
    const workbook::SaveOutcome saved = workbook::SaveBookUnderSerial(
        *load.workbook, session_.ProgramFolder(), QString::fromLatin1(kReportFolder),
        QString::fromStdString(record.SerialNumber));
    if (!saved.ok) {
        session_.op.Ask({"Unable to write Report excel file: " + saved.name.toStdString() + "\n" +
                             saved.error.toStdString(),
                         session_.TitleText, Buttons::Ok, Icon::Critical});
        session_.StatusText = "Unable to write Report excel file: " + name;
        return -1;
    }
    made_ = true;
    path_ = saved.path.toStdString();
    return 0;
}

}  // namespace benchcal
