/*
 * Loads the oven performance result file into the template's first sheet, one record per row from
 * row 2, with each field's bytes shown as Latin-1 text. Both Save and Save as end in the base
 * class's WriteTo; Save as offers the derived spreadsheet path as its suggestion.
 */
#include "ui/frmReportOvenPerformanceDatabase.h"

#include "oven/oven_report.h"
#include "oven/result_file.h"

#include <algorithm>

namespace benchcal {

const ReportKind kReportOvenPerformanceDatabase{"frmReportOvenPerformanceDatabase", "Oven Performance Database",
                                                "Oven Performance Database", kOvenDatabaseTemplate, true,
                                                "Print Preview..."};

namespace {

// Records start on sheet row 2, and record field n goes to sheet column n + 1.
constexpr int kFirstRow = 2;
constexpr int kMinHeight = 480;

}  // namespace

frmReportOvenPerformanceDatabase::frmReportOvenPerformanceDatabase(Session& session, const std::string& databasePath,
                                                                   QWidget* parent)
    : frmReport(session, kReportOvenPerformanceDatabase, parent), path_(databasePath) {
    // A template that gave no sheet leaves the window unfilled and not resized.
    if (Book().sheetCount() == 0)
        return;
    workbook::Sheet& sheet = Book().sheet(1);
    int row = kFirstRow;
    for (const OvenDatabaseRow& record : ReadOvenDatabase(path_)) {
        for (std::size_t col = 0; col < record.size(); ++col)
            sheet.setText(row, static_cast<int>(col) + 1,
                          QString::fromLatin1(record[col].data(), static_cast<qsizetype>(record[col].size())));
        ++row;
        ++records_;
    }
    RefreshView();
    FitToSheet();
    // Room for a screenful of records however few the file holds.
    setFixedSize(width(), std::max(height(), kMinHeight));
}

QString frmReportOvenPerformanceDatabase::SpreadsheetPath() const {
    const QString path = QString::fromStdString(path_);
    // Swaps the last four characters for ".xls", so "results.dat" becomes "results.xls"; a path of
    // five characters or fewer comes back unchanged.
    return path.size() > 5 ? path.left(path.size() - 4) + QStringLiteral(".xls") : path;
}

bool frmReportOvenPerformanceDatabase::mnuSave_Click() { return WriteTo(SpreadsheetPath()); }

void frmReportOvenPerformanceDatabase::mnuSaveAs_Click() {
    const QString chosen = ChooseSaveFile(QString::fromLatin1(Kind().dialogTitle), SpreadsheetPath());
    if (!chosen.isEmpty())
        WriteTo(chosen);
}

}  // namespace benchcal
