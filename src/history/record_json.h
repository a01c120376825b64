#pragma once
// A run's record as a JSON object: how the local queue keeps an entry until
// the database takes it, and what `history --format json` prints. Texts of
// the session are single-byte (Latin-1); paths are the file system's UTF-8.
#include <optional>
#include <string>

#include <QJsonObject>
#include <QString>

#include "procedures/run_record.h"

namespace benchcal::history {

QJsonObject RecordToJson(const RunRecord& record);
// Nothing when the object is not a record.
std::optional<RunRecord> RecordFromJson(const QJsonObject& json);

QString Text(const std::string& latin1);
std::string TextOf(const QString& text);

}  // namespace benchcal::history
