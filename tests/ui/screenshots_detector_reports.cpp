// Renders the seven detector report windows to PNG files for review:
//   screenshots_detector_reports OUT_DIR
// The FID report shows a calibration run with a failed air point and a
// converter whose first point needs a first-level calibration; the ECD
// report a cell point beyond its limit; the others pass.
// scripts/screenshots runs it with every other screenshots_* renderer.
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "detectors/detector_records.h"
#include "support/screenshot.h"
#include "ui/frmReport.h"
#include "workbook/sheet_view.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace benchcal;
namespace dk = detector_kind;

workbook::DetectorReportRecord SampleRecord(int kind)
{
    workbook::DetectorReportRecord r = testing::DetectorRecord(kind, 0.004f);
    if (kind == dk::kFid) {
        r.Gas[1].Meter[0] = 53.6f;
        const float measured[] = {0, 1612000, 1503100, 2001800, 2500400, 2999200, 3498900, 4001300};
        for (int p = 1; p < 8; ++p) {
            r.Ad.MeasuredFrequency[p] = measured[p];
            r.Ad.ExpectedFrequency[p] = p == 1 ? 1349485 : 1000000 + 500000 * (p - 1);
            r.Ad.Ratio[p] = r.Ad.ExpectedFrequency[p] / measured[p];
        }
        r.Ad.Coefficients = {0.9981f, 0.0012f, -0.0003f, 0.00004f, -0.000002f};
    }
    if (kind == dk::kEcd)
        r.Ad.Level[6] = 761.2f;
    if (kind == dk::kGdi)
        r.Ad.Coefficients = {1.25f, 1.0021f, 0, 0, 0};
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_detector_reports OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir programFolder;
    VirtualClock clock(10 * 3600);
    ScriptedOperator op;
    Session session(clock, op, programFolder.path().toStdString() + "/");

    const struct {
        const ReportKind* kind;
        int detectorKind;
    } shots[] = {
        {&kReportFID, dk::kFid}, {&kReportNPD, dk::kNpd}, {&kReportGDI, dk::kGdi}, {&kReportECD, dk::kEcd},
        {&kReportTCD, dk::kTcd}, {&kReportFPD, dk::kFpd}, {&kReportPDD, dk::kPdd},
    };
    int status = 0;
    for (const auto& shot : shots) {
        frmReport window(session, *shot.kind);
        workbook::DetectorReportRecord record = SampleRecord(shot.detectorKind);
        window.SetDetReportTableValues(record, false);
        window.show();
        const QString name = QString::fromLatin1(shot.kind->objectName);
        if (!testing::SaveShot(window, QDir(out).filePath(name + QStringLiteral(".png"))))
            status = 1;
        // The rows below the window's height, as the operator scrolls to them.
        window.findChild<workbook::SheetView*>(QStringLiteral("F1Book1"))->scrollToBottom();
        if (!testing::SaveShot(window, QDir(out).filePath(name + QStringLiteral("-bottom.png"))))
            status = 1;
    }
    return status;
}
