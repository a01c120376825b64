/*
 * Finds, adds and selects sheets by their 1-based number; names are matched by a scan from sheet
 * 1, so with duplicate names the lowest number wins.
 */
#include "workbook/workbook.h"

namespace benchcal::workbook {

int Workbook::sheetNumber(const QString& name) const
{
    for (int i = 1; i <= sheetCount(); ++i) {
        if (sheetName(i) == name)
            return i;
    }
    return 0;
}

Sheet& Workbook::addSheet(const QString& name)
{
    // The returned reference lasts only until the next addSheet, since the vector may reallocate.
    sheets_.emplace_back(name);
    return sheets_.back();
}

void Workbook::selectSheet(int number)
{
    if (number >= 1 && number <= sheetCount())
        current_ = number;
}

bool Workbook::selectSheet(const QString& name)
{
    const int n = sheetNumber(name);
    if (n == 0)
        return false;
    current_ = n;
    return true;
}

}  // namespace benchcal::workbook
