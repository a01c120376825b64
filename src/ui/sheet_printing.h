#pragma once
// Page setup, printing and print preview of a sheet, as the windows that
// show one offer them in their File menu. One printer a window, so that a
// page set up applies to the prints after it.
#include "workbook/sheet.h"

#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace benchcal {

class SheetPrinting {
public:
    // The page setup the printer starts from, asked for when first needed.
    using SetupSource = std::function<workbook::PageSetup()>;
    // The sheet to print, made only once the operator has asked for it;
    // nullptr when there is none.
    using SheetSource = std::function<const workbook::Sheet*()>;

    SheetPrinting(QWidget* owner, SetupSource setup);
    ~SheetPrinting();
    SheetPrinting(const SheetPrinting&) = delete;
    SheetPrinting& operator=(const SheetPrinting&) = delete;

    // A cancelled dialog keeps the previous setup, silently.
    void PageSetup();
    // Prints after the print dialog; false when nothing could be printed
    // (a cancelled dialog or no sheet is no failure).
    bool Print(const SheetSource& sheet);
    void Preview(const SheetSource& sheet);
    QString PrinterName() const;

private:
    QPrinter& Printer();

    QWidget* owner_;
    SetupSource setup_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace benchcal
