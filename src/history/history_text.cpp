/*
 * Turns run records into the three printed forms of the history. HistoryTable builds one row of
 * eight cells per record under a header row, measures each column by its widest cell and pads
 * every cell but the last with spaces. HistoryCsv walks kCsvColumns once for the header names and
 * once per record for the values. HistoryJson hands each record to RecordToJson. Report cells in
 * the table and file cells in the CSV give a file's archive copy ahead of its original path,
 * through FileLocation.
 */
#include "history/history_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>

#include "core/numtext.h"
#include "history/record_json.h"
#include "history/results_history.h"

namespace benchcal::history {

namespace {

// Gives the first file in the list with this role, or null when the run wrote none.
const RecordedFile* FileOf(const RunRecord& record, const std::string& role) {
    const auto found = std::find_if(record.files.begin(), record.files.end(),
                                    [&role](const RecordedFile& file) { return file.role == role; });
    return found == record.files.end() ? nullptr : &*found;
}

// The separator goes only between texts: {"a","b"} with "; " gives "a; b", and an empty list gives
// "". An empty first text leaves joined empty, so {"", "b"} gives "b".
std::string Joined(const std::vector<std::string>& texts, const char* separator) {
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : separator) + text;
    return joined;
}

// A CSV field: quoted when it holds a separator, a quote or a line end.
std::string CsvField(const std::string& utf8) {
    // A field with none of these characters comes back unchanged. Otherwise every quote is doubled
    // and the whole field is wrapped in quotes, so a"b,c becomes "a""b,c".
    if (utf8.find_first_of(",\"\r\n") == std::string::npos)
        return utf8;
    std::string quoted = "\"";
    for (const char c : utf8)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Each column is its header name plus the function that gives a record's text for it. The order of
// kCsvColumns is the order of the columns.
struct CsvColumn {
    const char* name;
    std::string (*value)(const RunRecord& record);
};

// The cell is the file's current location, its archive copy first, or empty when the run wrote no
// file of that role.
std::string FileColumn(const RunRecord& r, const char* role) {
    const RecordedFile* file = FileOf(r, role);
    return file ? FileLocation(*file) : "";
}
std::string FileHash(const RunRecord& r, const char* role) {
    const RecordedFile* file = FileOf(r, role);
    return file ? file->sha256 : "";
}

// Session texts are single-byte; the file is UTF-8 throughout.
const CsvColumn kCsvColumns[] = {
    {"run_id", [](const RunRecord& r) { return r.runId; }},
    {"started", [](const RunRecord& r) { return LocalTime(r.started); }},
    {"ended", [](const RunRecord& r) { return LocalTime(r.ended); }},
    {"station", [](const RunRecord& r) { return Latin1ToUtf8(r.station); }},
    {"position", [](const RunRecord& r) { return Latin1ToUtf8(r.position); }},
    {"family", [](const RunRecord& r) { return Latin1ToUtf8(r.family); }},
    {"kind", [](const RunRecord& r) { return std::to_string(r.kind); }},
    {"serial", [](const RunRecord& r) { return Latin1ToUtf8(r.serial); }},
    {"instrument_serial", [](const RunRecord& r) { return Latin1ToUtf8(r.instrumentSerial); }},
    {"operator", [](const RunRecord& r) { return Latin1ToUtf8(r.operatorName); }},
    {"procedure", [](const RunRecord& r) { return Latin1ToUtf8(r.procedure); }},
    {"tasks", [](const RunRecord& r) { return Latin1ToUtf8(Joined(r.tasks, "; ")); }},
    {"outcome", [](const RunRecord& r) { return r.outcome; }},
    {"status_code", [](const RunRecord& r) { return std::to_string(r.statusCode); }},
    {"status_text", [](const RunRecord& r) { return Latin1ToUtf8(r.statusText); }},
    {"verdict", [](const RunRecord& r) { return r.verdict; }},
    {"report", [](const RunRecord& r) { return FileColumn(r, "report"); }},
    {"report_sha256", [](const RunRecord& r) { return FileHash(r, "report"); }},
    {"calibration_table", [](const RunRecord& r) { return FileColumn(r, "calibration table"); }},
    {"calibration_table_sha256", [](const RunRecord& r) { return FileHash(r, "calibration table"); }},
    {"figures",
     [](const RunRecord& r) { return QJsonDocument(r.figures).toJson(QJsonDocument::Compact).toStdString(); }},
};

// The table shows eight of the record's fields. TableRowOf and the header row in HistoryTable list
// them in the same order.
constexpr std::size_t kTableColumns = 8;
using TableRow = std::array<std::string, kTableColumns>;

// A missing verdict or report shows as "-" so that the cell is not blank. The outcome is printed
// as recorded.
TableRow TableRowOf(const RunRecord& r) {
    const std::string report = ReportLocation(r);
    return {LocalTime(r.ended),         Latin1ToUtf8(r.serial),  Latin1ToUtf8(r.position),
            Latin1ToUtf8(r.procedure),  r.verdict.empty() ? "-" : r.verdict,
            r.outcome,                  Latin1ToUtf8(r.station), report.empty() ? "-" : report};
}

}  // namespace

// Once a later run replaced the file, keptAt holds the archive copy and wins. Until then it is
// empty and the original path is given.
std::string FileLocation(const RecordedFile& file) { return file.keptAt.empty() ? file.path : file.keptAt; }

std::string ReportLocation(const RunRecord& record) {
    const RecordedFile* report = FileOf(record, "report");
    return report ? FileLocation(*report) : "";
}

std::string HistoryTable(const std::vector<RunRecord>& records) {
    std::vector<TableRow> rows = {
        {"Ended", "Serial", "Position", "Procedure", "Verdict", "Outcome", "Station", "Report"}};
    for (const RunRecord& record : records)
        rows.push_back(TableRowOf(record));
    // Widths count the characters of the QString rather than UTF-8 bytes, so an accented letter,
    // two bytes in UTF-8, pads as one.
    std::array<std::size_t, kTableColumns> widths{};
    for (const TableRow& row : rows)
        for (std::size_t c = 0; c < kTableColumns; ++c)
            widths[c] = std::max(widths[c], static_cast<std::size_t>(QString::fromStdString(row[c]).size()));
    std::string table;
    for (const TableRow& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < kTableColumns; ++c) {
            line += row[c];
            // Each cell but the last is padded to its column's width plus two spaces. In a column
            // 6 wide, "2" gets 6 - 1 + 2 = 7 spaces. The last cell gets none, so lines carry no
            // trailing spaces.
            if (c + 1 < kTableColumns)
                line += std::string(widths[c] - static_cast<std::size_t>(QString::fromStdString(row[c]).size()) + 2, ' ');
        }
        // Table lines end in "\n", while CSV rows end in "\r\n".
        table += line + "\n";
    }
    return table;
}

std::string HistoryCsv(const std::vector<RunRecord>& records) {
    std::string csv;
    for (const CsvColumn& column : kCsvColumns)
        csv += std::string(&column == kCsvColumns ? "" : ",") + column.name;
    csv += "\r\n";
    for (const RunRecord& record : records) {
        for (const CsvColumn& column : kCsvColumns)
            csv += std::string(&column == kCsvColumns ? "" : ",") + CsvField(column.value(record));
        csv += "\r\n";
    }
    return csv;
}

std::string HistoryJson(const std::vector<RunRecord>& records) {
    QJsonArray array;
    for (const RunRecord& record : records)
        array.append(RecordToJson(record));
    // The array keeps the order of records as given.
    return QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace benchcal::history
