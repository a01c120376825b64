// Renders the report windows to PNG files for review:
//   screenshots_reports OUT_DIR
// The SSL report shows a failed pressure row and split point; the others
// pass. scripts/screenshots runs it with every other screenshots_* renderer.
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "ui/frmReport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace benchcal;

// For each set-point, Module is written slope above it and Meter slope below it. For example,
// pressure 100 with slope 0.002 gives Module 100.2 and Meter 99.8.
workbook::InletReportRecord SampleRecord(bool withFailures)
{
    workbook::InletReportRecord r;
    r.Operator = "Operator";
    r.SerialNumber = "US00012345";
    r.Date = "December 13, 2026";
    r.StartTime = 10 * 3600 - 1530;
    // fill writes one entry per listed set-point starting at index 0, then records that count in
    // Points. The Set, Module and Meter arrays must therefore hold at least seven entries, the
    // length of the split list.
    auto fill = [](workbook::InletReportRecord::Section& s, std::initializer_list<float> sp, float fs, float slope) {
        int i = 0;
        for (float v : sp) {
            s.Set[i] = v;
            s.Module[i] = v * (1 + slope);
            s.Meter[i] = v * (1 - slope);
            ++i;
        }
        s.Points = static_cast<std::int16_t>(i);
        s.FullScale = fs;
    };
    fill(r.Pressure, {10, 50, 100, 150, 200}, 1000, 0.002f);
    fill(r.Split, {5, 10, 25, 50, 75, 100, 150}, 1250, 0.004f);
    fill(r.Purge, {1, 1.5, 2.5, 4, 5}, 50, 0.01f);
    r.TemperatureCalibrationText = "Liner temperature offset: -1.4 C - Passed";
    r.RestrictorLow = 35.2f;
    r.RestrictorHigh = 182.75f;
    // These overrides push one reading well off its set-point: pressure set 100 reads 102.1
    // instead of 100.2, and split set 75 reads 79.1 on the meter. This gives the SSL report its
    // failed row and failed point.
    if (withFailures) {
        r.Pressure.Module[2] = 102.1f;
        r.Split.Meter[4] = 79.1f;
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_reports OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The session's program folder is a temporary directory, removed when main returns. Its path
    // is given with a trailing "/".
    QTemporaryDir programFolder;
    VirtualClock clock;
    ScriptedOperator op;
    Session session(clock, op, programFolder.path().toStdString() + "/");

    const struct {
        const ReportKind* kind;
        bool failures;
        const char* file;
    } shots[] = {
        {&kReportSSL, true, "frmReportSSL-failed"},
        {&kReportPTV, false, "frmReportPTV"},
        {&kReportGSV, false, "frmReportGSV"},
        {&kReportHeConserv, false, "frmReportHeConserv"},
    };
    int status = 0;
    for (const auto& shot : shots) {
        frmReport window(session, *shot.kind);
        workbook::InletReportRecord record = SampleRecord(shot.failures);
        window.SetInjReportTableValues(record, false);
        window.show();
        // Five passes of the event loop let layout and pending paint events run before the window
        // is grabbed.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString path = QDir(out).filePath(QString::fromLatin1(shot.file) + QStringLiteral(".png"));
        // Each written path is printed to stdout. A failed write is reported on stderr and sets
        // status to 1, and the loop goes on to the next report.
        if (window.grab().save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            status = 1;
        }
    }
    return status;
}
