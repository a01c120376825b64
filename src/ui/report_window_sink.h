#pragma once
// Reports in the program: the kind's report window, filled, saved under the
// serial number, then shown until the operator closes it.
#include "procedures/report_sink.h"

namespace benchcal {

class ReportWindowSink : public ReportSink {
public:
    explicit ReportWindowSink(Session& session) : session_(session) {}
    int Deliver(const ReportRequest& request) override;

private:
    Session& session_;
};

}  // namespace benchcal
