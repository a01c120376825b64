#pragma once
// Workbooks the user keeps (reports, calibration workbooks) are saved in a
// folder of the program folder under a name made from a serial number.
#include "workbook/workbook.h"

#include <QString>

#include <string>

namespace benchcal::workbook {

// The Excel 97 format code the book records in its tag after a save.
inline constexpr int kExcel97Format = 11;

struct FileNameCheck {
    bool ok = false;
    QString name;     // serial + extension
    QString problem;  // why the serial cannot name a file
};

// A serial number must name a file inside its folder: no path separators,
// no "..", no control characters, not blank.
FileNameCheck FileNameFromSerial(const QString& serial, const QString& extension = QStringLiteral(".xls"));

struct SaveOutcome {
    bool ok = false;
    QString name;   // the file name shown to the operator
    QString path;   // absolute path written (or attempted)
    QString error;  // reason when not ok
};

// Creates programFolder/folder when missing and writes the book there as
// serial + ".xls", whole or not at all. On success the book's title becomes
// the file name, its tag the format code and its modified flag false.
SaveOutcome SaveBookUnderSerial(Workbook& book, const std::string& programFolder, const QString& folder,
                                const QString& serial);

// Writes the book to path (whole or not at all) and marks it saved.
SaveOutcome SaveBookAs(Workbook& book, const QString& path);

}  // namespace benchcal::workbook
