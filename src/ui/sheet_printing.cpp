/*
 * Page setup, printing and preview share one high-resolution QPrinter, built lazily so that a
 * layout chosen in the page setup dialog carries into later prints and previews. Each dialog is
 * parented to the owner widget. Print asks for the sheet only after the print dialog is accepted,
 * while Preview asks for it before opening the preview.
 */
#include "ui/sheet_printing.h"

#include "workbook/sheet_print.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace benchcal {

SheetPrinting::SheetPrinting(QWidget* owner, SetupSource setup) : owner_(owner), setup_(std::move(setup)) {}

SheetPrinting::~SheetPrinting() = default;

QPrinter& SheetPrinting::Printer() {
    // The setup callback runs only here, on first use, so later page-setup choices kept in the
    // printer are never replaced by it.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageLayout(workbook::pageLayoutFor(setup_()));
    }
    return *printer_;
}

// Empty until some dialog has created the printer, since this const method never creates one.
QString SheetPrinting::PrinterName() const { return printer_ ? printer_->printerName() : QString(); }

void SheetPrinting::PageSetup() {
    QPageSetupDialog dialog(&Printer(), owner_);
    dialog.exec();
}

bool SheetPrinting::Print(const SheetSource& sheet) {
    QPrintDialog dialog(&Printer(), owner_);
    // Cancelling returns true, because nothing was wanted and so nothing failed.
    if (dialog.exec() != QDialog::Accepted)
        return true;
    const workbook::Sheet* printed = sheet();
    // No sheet counts as success; otherwise printSheet must return a positive result.
    return printed == nullptr || workbook::printSheet(*printed, Printer()) > 0;
}

void SheetPrinting::Preview(const SheetSource& sheet) {
    const workbook::Sheet* shown = sheet();
    if (shown == nullptr)
        return;
    QPrintPreviewDialog preview(&Printer(), owner_);
    // The lambda holds the raw sheet pointer, which must stay valid for as long as exec runs and
    // repaints.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, owner_,
                     [shown](QPrinter* printer) { workbook::printSheet(*shown, *printer); });
    preview.exec();
}

}  // namespace benchcal
