/*
 * The report window loads the workbook template of a ReportKind, fills it from a report request,
 * shows the current sheet, and saves, prints or previews it. The kReport constants give each
 * report's window object name, caption, a text line and template. ReportKindNamed and
 * InletReportKindFor find them by object name. SetInjReportTableValues and SetDetReportTableValues
 * map the window's object name to an inlet or detector kind and build a request for Fill. Fill
 * writes into book_, refreshes the view and saves under the request's serial. Every save updates
 * the caption and the status log.
 */
#include "ui/frmReport.h"
#include "ui/access_keys.h"

#include "auxiliary/aux_reports.h"
#include "detectors/detector_report_request.h"
#include "inlets/inlet_report_request.h"
#include "ui/frmReportOven.h"
#include "ui/frmReportOvenPerformance.h"

#include "workbook/report_file.h"
#include "workbook/sheet_view.h"
#include "workbook/template_loader.h"

#include <QAction>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace benchcal {

// Fields in order: window object name, caption shown after the jig prefix, a text line, template
// file name.
const ReportKind kReportSSL{"frmReportSSL", "SSL Test Report", "SSL test report", "report_ssl.wbt"};
const ReportKind kReportPTV{"frmReportPTV", "PTV Test Report", "PTV test report", "report_ptv.wbt"};
const ReportKind kReportGSV{"frmReportGSV", "GSV Test Report", "Gas Sampling Valve test report", "report_gsv.wbt"};
const ReportKind kReportHeConserv{"frmReportHeConserv", "He saver Test Report", "HeConserv test report",
                                  "report_heconserv.wbt"};
// The auxiliary kinds take their window names and templates from the aux_reports helpers.
const ReportKind kReportExtP{AuxReportWindowName(AuxReport::Pressure), "Auxiliary Pressure Test Report", "ExtP test report",
                             AuxReportTemplate(AuxReport::Pressure)};
const ReportKind kReportExtT{AuxReportWindowName(AuxReport::Temperature), "Auxiliary Temperature Test Report", "ExtT test report",
                             AuxReportTemplate(AuxReport::Temperature)};
const ReportKind kReportAOI{AuxReportWindowName(AuxReport::Aoi), "AOI - Analog Output Interface Test Report", "AOI test report",
                            AuxReportTemplate(AuxReport::Aoi)};
const ReportKind kReportFID{"frmReportFID", "FID Test Report", "FID test report", "report_fid.wbt"};
const ReportKind kReportNPD{"frmReportNPD", "NPD Test Report", "NPD test report", "report_npd.wbt"};
const ReportKind kReportGDI{"frmReportGDI", "GDI Test Report", "GDI test report", "report_gdi.wbt"};
const ReportKind kReportECD{"frmReportECD", "ECD Test Report", "ECD test report", "report_ecd.wbt"};
const ReportKind kReportTCD{"frmReportTCD", "TCD Test Report", "TCD test report", "report_tcd.wbt"};
const ReportKind kReportFPD{"frmReportFPD", "FPD Test Report", "FPD test report", "report_fpd.wbt"};
const ReportKind kReportPDD{"frmReportPDD", "PDD Test Report", "PDD test report", "report_pdd.wbt"};

namespace {

// Upper bound on the window size, before the screen is taken into account.
constexpr QSize kMaxWindowSize(1200, 900);

}  // namespace

const ReportKind* InletReportKindFor(int inletKind)
{
    // Null when the inlet kind has no report window or its window name is not in ReportKindNamed's
    // list.
    const char* window = InletReportWindowName(inletKind);
    return window != nullptr ? ReportKindNamed(window) : nullptr;
}

frmReport::frmReport(Session& session, const ReportKind& kind, QWidget* parent)
    : QDialog(parent),
      session_(session),
      kind_(kind),
      F1Book1_(new workbook::SheetView(this)),
      printing_(this, [this] { return CurrentSheet() ? CurrentSheet()->pageSetup() : workbook::PageSetup{}; })
{
    setObjectName(QString::fromLatin1(kind.objectName));
    setWindowTitle(QString::fromStdString(session.JigPrefix) + QString::fromLatin1(kind.caption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    F1Book1_->setObjectName(QStringLiteral("F1Book1"));

    // On a failed load book_ stays empty and loadError_ keeps the reason, which Fill and the table
    // setters add to their errors.
    workbook::TemplateLoad load = workbook::loadNamedTemplate(QString::fromLatin1(kind.templateName));
    loadError_ = load.error;
    if (load.workbook)
        book_ = std::move(*load.workbook);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BuildMenu();
    layout->addWidget(F1Book1_);
    // Shown before sizing, since FitToSheet reads the view's natural size.
    RefreshView();
    FitToSheet();

    ChooseSaveFile = [this](const QString& title, const QString& suggested) {
        return QFileDialog::getSaveFileName(this, title, suggested, QStringLiteral("Excel 97 workbook (*.xls)"));
    };
    AssignAccessKeys(this);
}

frmReport::~frmReport() = default;

void frmReport::FitToSheet()
{
    // Fixed size, large enough for the whole report where the screen allows.
    QSize fit = kMaxWindowSize;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        fit = fit.boundedTo(screen->availableGeometry().size() * 9 / 10);
    // The height adds the menu bar so the whole sheet fits below it.
    setFixedSize(std::min(F1Book1_->naturalWidth(), fit.width()),
                 std::min(F1Book1_->naturalHeight() + layout()->menuBar()->sizeHint().height(), fit.height()));
}

void frmReport::BuildMenu()
{
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    auto add = [&](const char* name, const QString& text, auto slot) {
        QAction* a = file->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction* save = add("mnuSave", QStringLiteral("Save"), [this] { mnuSave_Click(); });
    // Save appears only for kinds with saveVisible, but Fill still saves through mnuSave_Click.
    save->setVisible(kind_.saveVisible);
    add("mnuSaveAs", QStringLiteral("Save as..."), [this] { mnuSaveAs_Click(); });
    file->addSeparator();
    add("mnuPageSetup", QStringLiteral("Page Setup..."), [this] { mnuPageSetup_Click(); });
    add("mnuPrint", QStringLiteral("Print"), [this] { mnuPrint_Click(); });
    add("mnuPrintPreview", QString::fromLatin1(kind_.previewText), [this] { mnuPrintPreview_Click(); });
    file->addSeparator();
    add("mnuExit", QStringLiteral("Exit"), [this] { mnuExit_Click(); });
}

QAction* frmReport::Action(const char* objectName) const
{
    // Finds a menu action created in BuildMenu by its object name, or null.
    return findChild<QAction*>(QString::fromLatin1(objectName));
}

void frmReport::showEvent(QShowEvent* event)
{
    // Centred on the primary screen each time the window is shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void frmReport::RefreshView()
{
    // With no sheets, the view gets null and shows nothing.
    F1Book1_->setSheet(book_.sheetCount() > 0 ? &book_.current() : nullptr);
}

int frmReport::SetInjReportTableValues(workbook::InletReportRecord& record, bool validationOnly)
{
    // A window name that maps to no inlet kind gets a not-written message with the serial and the
    // load error, and -1.
    const std::optional<int> inletKind = InletKindOfReportWindow(kind_.objectName);
    if (!inletKind) {
        ShowError(ReportNotWrittenText(record.SerialNumber) + "\n" + loadError_.toStdString());
        return -1;
    }
    return Fill(InletReportRequest(session_, *inletKind, record, validationOnly));
}

int frmReport::SetDetReportTableValues(workbook::DetectorReportRecord& record, bool validationOnly)
{
    const std::optional<int> detectorKind = DetectorKindOfReportWindow(kind_.objectName);
    if (!detectorKind) {
        ShowError(ReportNotWrittenText(record.SerialNumber) + "\n" + loadError_.toStdString());
        return -1;
    }
    return Fill(DetectorReportRequest(session_, *detectorKind, record, validationOnly));
}

int frmReport::Fill(const ReportRequest& request)
{
    // No sheets means the template did not load, so nothing is filled and -1 returns.
    if (book_.sheetCount() == 0) {
        ShowError(ReportNotWrittenText(request.serial) + "\n" + loadError_.toStdString());
        return -1;
    }
    request.fill(book_);
    RefreshView();
    // Set before saving, because the file name of Save and the suggestion of Save As come from it.
    serial_ = QString::fromStdString(request.serial);
    // Returns 0 only when the automatic save succeeded.
    return mnuSave_Click() ? 0 : -1;
}

const ReportKind* ReportKindNamed(const std::string& objectName)
{
    // Linear search in this order, returning the first kind whose object name matches.
    for (const ReportKind* kind : {&kReportSSL, &kReportPTV, &kReportGSV, &kReportHeConserv, &kReportFID, &kReportNPD,
                                   &kReportGDI, &kReportECD, &kReportTCD, &kReportFPD, &kReportPDD, &kReportExtP,
                                   &kReportExtT, &kReportAOI, &kReportOven, &kReportOvenPerformance})
        if (objectName == kind->objectName)
            return kind;
    return nullptr;
}

bool frmReport::mnuSave_Click()
{
    // Saved in the report folder under the program folder, named from serial_.
    const workbook::SaveOutcome saved =
        workbook::SaveBookUnderSerial(book_, session_.ProgramFolder(), QString::fromLatin1(kReportFolder), serial_);
    if (!saved.ok) {
        ShowError("Unable to write Report excel file: " + saved.name.toStdString() + "\n" + saved.error.toStdString());
        return false;
    }
    ShowSaved(saved.path);
    return true;
}

void frmReport::mnuSaveAs_Click()
{
    const QString folder = QString::fromStdString(session_.ProgramFolder()) + QString::fromLatin1(kReportFolder);
    // The folder is created so the dialog opens in it. The file name is suggested only when the
    // serial yields a valid one.
    QDir().mkpath(folder);
    const workbook::FileNameCheck name = workbook::FileNameFromSerial(serial_);
    const QString suggested = name.ok ? folder + u'/' + name.name : folder;
    const QString chosen = ChooseSaveFile(QString::fromLatin1(kind_.dialogTitle), suggested);
    if (chosen.isEmpty())
        return;
    // WriteTo shows its own error, so the result is not needed here.
    WriteTo(chosen);
}

bool frmReport::WriteTo(const QString& path)
{
    const workbook::SaveOutcome saved = workbook::SaveBookAs(book_, path);
    if (!saved.ok) {
        ShowError("Unable to write Report excel file: " + saved.name.toStdString() + "\n" + saved.error.toStdString());
        return false;
    }
    ShowSaved(saved.path);
    return true;
}

void frmReport::ShowSaved(const QString& path)
{
    // Kept so the window remembers where the last save went.
    savedPath_ = path;
    // The caption names the file, so the operator knows where the report is.
    setWindowTitle(QString::fromStdString(session_.JigPrefix) + QString::fromLatin1(kind_.caption) +
                   QStringLiteral(" - ") + path);
    // Every save, automatic or chosen, is logged with the seconds of the day.
    session_.StatusLog.push_back({session_.clock.SecondsOfDay(), "Report saved as " + path.toStdString()});
}

const workbook::Sheet* frmReport::CurrentSheet() const
{
    return book_.sheetCount() > 0 ? &book_.current() : nullptr;
}

void frmReport::mnuPageSetup_Click()
{
    printing_.PageSetup();
}

void frmReport::mnuPrint_Click()
{
    // Print failures name the printer. Preview reports nothing.
    if (!printing_.Print([this] { return CurrentSheet(); }))
        ShowError("The report could not be printed on " + printing_.PrinterName().toStdString() + ".");
}

void frmReport::mnuPrintPreview_Click()
{
    printing_.Preview([this] { return CurrentSheet(); });
}

void frmReport::mnuExit_Click()
{
    close();
}

void frmReport::ShowError(const std::string& text)
{
    // Errors carry the program's title text and a critical icon.
    Message message;
    message.text = text;
    message.title = session_.TitleText;
    message.icon = Icon::Critical;
    session_.op.Ask(message);
}

}  // namespace benchcal
