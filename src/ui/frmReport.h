#pragma once
// The report window every report kind uses: the report sheet on screen and
// a File menu to save it again, set up the page, print and preview it. The
// filling members write the results into the template, save the report in
// "Tested modules" under the unit's serial number and the procedure then
// shows the window.
#include "core/session.h"
#include "procedures/report_sink.h"
#include "ui/sheet_printing.h"
#include "workbook/detector_report.h"
#include "workbook/inlet_report.h"
#include "workbook/workbook.h"

#include <QDialog>

#include <functional>

class QAction;

namespace benchcal {

namespace workbook {
class SheetView;
}

// What makes one report window differ from another.
struct ReportKind {
    const char* objectName;    // "frmReportSSL"
    const char* caption;       // window caption
    const char* dialogTitle;   // title of the "Save as..." dialog
    const char* templateName;  // design-time workbook
    bool saveVisible = false;  // the "Save" item shows (database report)
    const char* previewText = "Print preview...";
};

extern const ReportKind kReportSSL;
extern const ReportKind kReportPTV;
extern const ReportKind kReportGSV;
extern const ReportKind kReportHeConserv;
extern const ReportKind kReportExtP;
extern const ReportKind kReportExtT;
extern const ReportKind kReportAOI;
extern const ReportKind kReportFID;
extern const ReportKind kReportNPD;
extern const ReportKind kReportGDI;
extern const ReportKind kReportECD;
extern const ReportKind kReportTCD;
extern const ReportKind kReportFPD;
extern const ReportKind kReportPDD;
// The report window of an inlet kind code (1 SSL, 4 PTV, 101 He saver,
// 102 GSV); nullptr for other codes.
const ReportKind* InletReportKindFor(int inletKind);
// The report window of that object name ("frmReportSSL"); nullptr for none.
const ReportKind* ReportKindNamed(const std::string& objectName);

inline constexpr char kReportFolder[] = "Tested modules";

class frmReport : public QDialog {
    Q_OBJECT
public:
    frmReport(Session& session, const ReportKind& kind, QWidget* parent = nullptr);
    ~frmReport() override;

    const ReportKind& Kind() const { return kind_; }
    // The report workbook, loaded from the template with the window.
    workbook::Workbook& Book() { return book_; }
    // Shows the book's current content; fillers call it when done.
    void RefreshView();

    // The serial number the report is saved under.
    void SetSerialNumber(const QString& serial) { serial_ = serial; }

    // Fills an inlet report from the record (end time and "report made" are
    // set here) and saves it. 0 when saved; -1 when the report could not
    // be written (the operator was told; the window keeps the content for
    // "Save as...").
    int SetInjReportTableValues(workbook::InletReportRecord& record, bool validationOnly);
    // The same for a detector report.
    int SetDetReportTableValues(workbook::DetectorReportRecord& record, bool validationOnly);
    // Fills the report as the request says and saves it; 0 or -1 as above.
    int Fill(const ReportRequest& request);

    // File menu; a report kind that saves elsewhere has its own Save.
    virtual bool mnuSave_Click();
    virtual void mnuSaveAs_Click();
    void mnuPageSetup_Click();
    void mnuPrint_Click();
    void mnuPrintPreview_Click();
    void mnuExit_Click();

    // Where the last successful save wrote.
    const QString& SavedPath() const { return savedPath_; }
    // The template could not be loaded: the window shows nothing to save.
    const QString& LoadError() const { return loadError_; }

    // Asks for the "Save as..." file name; empty when cancelled. Replaced
    // by tests.
    std::function<QString(const QString& title, const QString& suggested)> ChooseSaveFile;

    QAction* Action(const char* objectName) const;

protected:
    // A fixed size that shows the whole sheet where the screen allows.
    void FitToSheet();
    void ShowSaved(const QString& path);
    bool WriteTo(const QString& path);
    Session& session() { return session_; }

    void showEvent(QShowEvent* event) override;

private:
    void BuildMenu();
    void ShowError(const std::string& text);
    const workbook::Sheet* CurrentSheet() const;

    Session& session_;
    const ReportKind& kind_;
    workbook::Workbook book_;
    workbook::SheetView* F1Book1_;
    QString serial_;
    QString savedPath_;
    QString loadError_;
    SheetPrinting printing_;
};

}  // namespace benchcal
