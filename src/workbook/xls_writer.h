#pragma once
// Excel 97 (BIFF8) files: every sheet with its values, formulas with their
// current results, number formats, fonts (bold, italic, size, colour),
// alignment, borders, column widths and page setup.
#include "workbook/workbook.h"

#include <QByteArray>
#include <QString>

namespace benchcal::workbook {

// The file's bytes; empty (and error set) when the book cannot be stored.
QByteArray xlsFileBytes(const Workbook& book, QString* error = nullptr);

// Writes the file whole or not at all: a temporary file in the same folder
// replaces path only when complete. False, with the reason in error, when
// nothing was written.
bool saveXlsFile(const Workbook& book, const QString& path, QString* error = nullptr);

}  // namespace benchcal::workbook
