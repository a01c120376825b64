#include "procedures/report_sink.h"

#include "core/session.h"
#include "workbook/report_file.h"
#include "workbook/template_loader.h"

namespace benchcal {

std::string ReportNotWrittenText(const std::string& serial) {
    return "Unable to write Report excel file: " + serial + ".xls";
}

int ReportFile::Deliver(const ReportRequest& request) {
    made_ = false;
    passed_ = false;
    path_.clear();
    workbook::TemplateLoad load = workbook::loadNamedTemplate(QString::fromStdString(request.templateName));
    if (!load.workbook) {
        session_.StatusText = ReportNotWrittenText(request.serial);
        return -1;
    }
    passed_ = request.fill(*load.workbook);
    const workbook::SaveOutcome saved = workbook::SaveBookUnderSerial(*load.workbook, session_.ProgramFolder(),
                                                                      QString::fromLatin1(kTestedModulesFolder),
                                                                      QString::fromStdString(request.serial));
    if (!saved.ok) {
        session_.op.Ask({ReportNotWrittenText(request.serial) + "\n" + saved.error.toStdString(), session_.TitleText,
                         Buttons::Ok, Icon::Critical});
        session_.StatusText = ReportNotWrittenText(request.serial);
        return -1;
    }
    made_ = true;
    path_ = saved.path.toStdString();
    return 0;
}

}  // namespace benchcal
