#pragma once
// The oven performance result file as a sheet: one row a record, the
// percentages shown as percent again. "Save" writes it beside the result
// file, as the result file's name with ".xls".
#include "ui/frmReport.h"

namespace benchcal {

extern const ReportKind kReportOvenPerformanceDatabase;

class frmReportOvenPerformanceDatabase : public frmReport {
    Q_OBJECT
public:
    // Loads every whole record of the file; a missing file shows the headings.
    frmReportOvenPerformanceDatabase(Session& session, const std::string& databasePath, QWidget* parent = nullptr);

    bool mnuSave_Click() override;
    void mnuSaveAs_Click() override;
    int Records() const { return records_; }
    // The spreadsheet file "Save" writes.
    QString SpreadsheetPath() const;

private:
    std::string path_;
    int records_ = 0;
};

}  // namespace benchcal
