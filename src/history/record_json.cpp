/*
 * Converts run records to and from JSON objects field by field, using the same keys in both
 * directions. Session texts pass through Text and TextOf as Latin-1. Run id, file paths and hashes
 * are converted as UTF-8, and times are written that way too. Files become an array of objects and
 * tasks an array of strings. The key figures object is stored as it is.
 */
#include "history/record_json.h"

#include <QJsonArray>

namespace benchcal::history {

namespace {

// Each task is a Latin-1 session text, kept as one JSON string.
QJsonArray Strings(const std::vector<std::string>& texts) {
    QJsonArray array;
    for (const std::string& text : texts)
        array.append(Text(text));
    return array;
}

// Two keys differ from the field names: keptAt is stored as archived_path and replacedKeptAt as
// replaced_path, the same names as the run_files columns.
QJsonObject FileToJson(const RecordedFile& file) {
    return {{QStringLiteral("role"), Text(file.role)},
            {QStringLiteral("path"), QString::fromStdString(file.path)},
            {QStringLiteral("sha256"), QString::fromStdString(file.sha256)},
            {QStringLiteral("replaced_sha256"), QString::fromStdString(file.replacedSha256)},
            {QStringLiteral("replaced_path"), QString::fromStdString(file.replacedKeptAt)},
            {QStringLiteral("archived_path"), QString::fromStdString(file.keptAt)}};
}

// A missing key reads as an empty string, because toString of an absent value gives an empty
// QString.
RecordedFile FileFromJson(const QJsonObject& json) {
    RecordedFile file;
    file.role = TextOf(json.value(QStringLiteral("role")).toString());
    file.path = json.value(QStringLiteral("path")).toString().toStdString();
    file.sha256 = json.value(QStringLiteral("sha256")).toString().toStdString();
    file.replacedSha256 = json.value(QStringLiteral("replaced_sha256")).toString().toStdString();
    file.replacedKeptAt = json.value(QStringLiteral("replaced_path")).toString().toStdString();
    file.keptAt = json.value(QStringLiteral("archived_path")).toString().toStdString();
    return file;
}

}  // namespace

// Each byte becomes the character with the same code, so all 256 byte values map one to one.
QString Text(const std::string& latin1) {
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

// toLatin1 replaces characters outside Latin-1, so only text made by Text comes back byte for
// byte.
std::string TextOf(const QString& text) { return text.toLatin1().toStdString(); }

QJsonObject RecordToJson(const RunRecord& r) {
    QJsonArray files;
    for (const RecordedFile& file : r.files)
        files.append(FileToJson(file));
    return {{QStringLiteral("run_id"), QString::fromStdString(r.runId)},
            {QStringLiteral("station"), Text(r.station)},
            {QStringLiteral("position"), Text(r.position)},
            {QStringLiteral("family"), Text(r.family)},
            {QStringLiteral("kind"), r.kind},
            {QStringLiteral("serial"), Text(r.serial)},
            {QStringLiteral("instrument_serial"), Text(r.instrumentSerial)},
            {QStringLiteral("operator"), Text(r.operatorName)},
            {QStringLiteral("started"), QString::fromStdString(r.started)},
            {QStringLiteral("ended"), QString::fromStdString(r.ended)},
            {QStringLiteral("procedure"), Text(r.procedure)},
            {QStringLiteral("tasks"), Strings(r.tasks)},
            {QStringLiteral("status_text"), Text(r.statusText)},
            {QStringLiteral("status_code"), r.statusCode},
            {QStringLiteral("outcome"), Text(r.outcome)},
            {QStringLiteral("verdict"), Text(r.verdict)},
            {QStringLiteral("files"), files},
            {QStringLiteral("figures"), r.figures}};
}

std::optional<RunRecord> RecordFromJson(const QJsonObject& json) {
    // Each text field goes through TextOf, so a missing key gives an empty text rather than a
    // failure.
    const auto text = [&json](const char* key) { return TextOf(json.value(QLatin1String(key)).toString()); };
    RunRecord r;
    // run_id is the only key that must be present. Without it, or with it empty, the object is not
    // a record, and this is how Outbox::Pending skips rows it cannot use.
    r.runId = json.value(QStringLiteral("run_id")).toString().toStdString();
    if (r.runId.empty())
        return std::nullopt;
    r.station = text("station");
    r.position = text("position");
    r.family = text("family");
    // A missing or non-numeric kind reads as 0, and so does a missing status_code.
    r.kind = json.value(QStringLiteral("kind")).toInt();
    r.serial = text("serial");
    r.instrumentSerial = text("instrument_serial");
    r.operatorName = text("operator");
    r.started = text("started");
    r.ended = text("ended");
    r.procedure = text("procedure");
    for (const QJsonValue& task : json.value(QStringLiteral("tasks")).toArray())
        r.tasks.push_back(TextOf(task.toString()));
    r.statusText = text("status_text");
    r.statusCode = json.value(QStringLiteral("status_code")).toInt();
    r.outcome = text("outcome");
    r.verdict = text("verdict");
    for (const QJsonValue& file : json.value(QStringLiteral("files")).toArray())
        r.files.push_back(FileFromJson(file.toObject()));
    // A missing figures value, or one that is not an object, gives an empty object.
    r.figures = json.value(QStringLiteral("figures")).toObject();
    return r;
}

}  // namespace benchcal::history
