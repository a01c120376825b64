/*
 * Runs an external Python reader over a saved file and parses the JSON it prints. ReadBackXls
 * returns a ReadBack whose lookups find sheets and cells by name.
 */
#pragma once
// Reads a written file back with an independent reader (python3-xlrd) and
// gives what it saw as JSON.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace benchcal::testing {

struct ReadBack {
    bool ok = false;
    QString error;
    QJsonObject book;

    // Searches the sheets by name. A missing sheet gives an empty object, and cell() then an empty
    // object too, so tests see default values instead of a crash.
    QJsonObject sheet(const QString& name) const
    {
        for (const auto& s : book["sheets"].toArray()) {
            if (s.toObject()["name"].toString() == name)
                return s.toObject();
        }
        return {};
    }
    QJsonObject cell(const QString& sheetName, const QString& cellName) const
    {
        return sheet(sheetName)["cells"].toObject()[cellName].toObject();
    }
};

inline ReadBack ReadBackXls(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral(XLRD_PYTHON), {QStringLiteral(XLS_DUMP_SCRIPT), path});
    ReadBack out;
    // A run that takes longer than 60 seconds or exits non-zero leaves ok false and keeps the
    // reader's stderr as the error.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        out.error = QString::fromUtf8(python.readAllStandardError());
        return out;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &parseError);
    // ok requires the output to parse as a JSON object.
    out.ok = doc.isObject();
    out.error = parseError.errorString();
    out.book = doc.object();
    return out;
}

}  // namespace benchcal::testing
