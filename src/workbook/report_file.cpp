/*
 * Makes a file name from a serial number and writes a workbook under it in a folder of the program
 * folder. The name is refused when the serial is blank or contains a path separator, "..", or a
 * control character. SaveBookUnderSerial checks the name, creates the folder, then hands off to
 * SaveBookAs, which writes through saveXlsFile. Only a successful write records the name, format
 * code and saved state in the book. Every failure returns ok false with the reason in error.
 */
#include "workbook/report_file.h"

#include "workbook/xls_writer.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>

namespace benchcal::workbook {

FileNameCheck FileNameFromSerial(const QString& serial, const QString& extension)
{
    FileNameCheck check;
    // The name is filled even when refused, so the operator can be shown what was tried.
    check.name = serial + extension;
    if (serial.trimmed().isEmpty())
        check.problem = QStringLiteral("the serial number is empty");
    else if (serial.contains(u'/') || serial.contains(u'\\'))
        check.problem = QStringLiteral("the serial number \"%1\" contains a path separator").arg(serial);
    else if (serial.contains(QStringLiteral("..")))
        check.problem = QStringLiteral("the serial number \"%1\" contains \"..\"").arg(serial);
    else if (std::any_of(serial.begin(), serial.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        check.problem = QStringLiteral("the serial number contains control characters");
    check.ok = check.problem.isEmpty();
    return check;
}

SaveOutcome SaveBookAs(Workbook& book, const QString& path)
{
    SaveOutcome out;
    out.path = QFileInfo(path).absoluteFilePath();
    out.name = QFileInfo(path).fileName();
    out.ok = saveXlsFile(book, out.path, &out.error);
    // On failure the book keeps its old title, tag and modified flag.
    if (out.ok) {
        book.title = out.name;
        book.tag = QString::number(kExcel97Format);
        book.modified = false;
    }
    return out;
}

SaveOutcome SaveBookUnderSerial(Workbook& book, const std::string& programFolder, const QString& folder,
                                const QString& serial)
{
    const FileNameCheck check = FileNameFromSerial(serial);
    if (!check.ok) {
        SaveOutcome out;
        out.name = check.name;
        out.error = check.problem;
        return out;
    }
    // No separator is inserted here, so programFolder must end with one for folder to become a
    // subfolder of it.
    const QDir dir(QString::fromStdString(programFolder) + folder);
    std::error_code made;
    // The error_code overload reports failures instead of throwing. A folder that already exists
    // is not an error.
    std::filesystem::create_directories(dir.absolutePath().toStdString(), made);
    if (made) {
        SaveOutcome out;
        out.name = check.name;
        out.path = dir.absoluteFilePath(check.name);
        out.error = QStringLiteral("cannot create the folder %1: %2")
                        .arg(dir.absolutePath(), QString::fromStdString(made.message()));
        return out;
    }
    return SaveBookAs(book, dir.absoluteFilePath(check.name));
}

}  // namespace benchcal::workbook
