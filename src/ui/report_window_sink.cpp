/*
 * Looks up the requested report window kind, fills and saves it through frmReport, and writes the
 * status log beside a successful save. It then shows the window modally. An unknown kind returns
 * -1, and a failed save returns Fill's non-zero result; both set StatusText to the not-written
 * text.
 */
#include "ui/report_window_sink.h"

#include "core/services.h"
#include "ui/frmReport.h"
#include "ui/gui_operator.h"

namespace benchcal {

int ReportWindowSink::Deliver(const ReportRequest& request) {
    const ReportKind* window = ReportKindNamed(request.window);
    if (window == nullptr) {
        session_.StatusText = ReportNotWrittenText(request.serial);
        return -1;
    }
    frmReport report(session_, *window, DialogParent());
    const int saved = report.Fill(request);
    if (saved == 0 && !SaveStatusLogBeside(session_, report.SavedPath().toStdString()))
        DebugLog(session_, "Status log", "not written beside", report.SavedPath().toStdString(), "");
    report.exec();
    if (saved != 0)
        session_.StatusText = ReportNotWrittenText(request.serial);
    return saved;
}

}  // namespace benchcal
