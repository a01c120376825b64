#pragma once
// A workbook of named sheets with a current sheet, and the book's title,
// tag and modified flag, as the program's windows use them.
#include "workbook/sheet.h"

#include <QString>

#include <vector>

namespace benchcal::workbook {

class Workbook {
public:
    Workbook() = default;

    int sheetCount() const { return static_cast<int>(sheets_.size()); }
    // Sheets are numbered from 1, as the callers count them.
    const QString& sheetName(int number) const { return sheets_.at(number - 1).name(); }
    Sheet& sheet(int number) { return sheets_.at(number - 1); }
    const Sheet& sheet(int number) const { return sheets_.at(number - 1); }
    // 0 when no sheet has that name (names compare exactly).
    int sheetNumber(const QString& name) const;
    Sheet& addSheet(const QString& name);

    int currentSheetNumber() const { return current_; }
    // Numbers outside 1..count are ignored.
    void selectSheet(int number);
    // Selects the first sheet of that name; false (and no change) when
    // there is none.
    bool selectSheet(const QString& name);
    Sheet& current() { return sheets_.at(current_ - 1); }
    const Sheet& current() const { return sheets_.at(current_ - 1); }

    QString title;
    QString tag;
    bool modified = false;

private:
    std::vector<Sheet> sheets_;
    int current_ = 1;
};

}  // namespace benchcal::workbook
