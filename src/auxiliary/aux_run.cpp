/*
 * Two helpers shared by the auxiliary procedures: the operator's ready prompt before a test, and
 * the end of a run, which stamps the record and then delivers its report.
 */
#include "auxiliary/aux_run.h"

#include <QDate>

#include "core/numtext.h"
#include "core/session.h"

namespace benchcal {

bool AskReady(Session& session, const char* title, const std::string& text) {
    Message message{text, title, Buttons::OkCancel};
    message.callsBack = true;
    if (session.op.Ask(message) == Reply::Ok)
        return true;
    // Any reply other than Ok counts as cancelled.
    session.StatusText = "Cancell pressed by the user.";
    return false;
}

int FinishReport(Session& session, ModuleReportRecord& record, ReportSink& sink, const ReportRequest& request) {
    record.Date = FormatDate(QDate::currentDate(), "mmmm dd, yyyy");
    record.Operator = session.OperatorName;
    record.EndTime = static_cast<float>(session.clock.SecondsOfDay());
    // Any nonzero result from the sink becomes -1.
    return sink.Deliver(request) == 0 ? 0 : -1;
}

}  // namespace benchcal
