/*
 * Keeps a recording as comma-separated text written one row at a time through a raw descriptor
 * opened for appending, then reads it back line by line. Create picks an unused name and writes
 * the header. Append formats a row with RecordingLine and passes it to WriteAll, which loops until
 * every byte is written. ReadRecording parses each line and skips any that is not three fields.
 * RecordingBook spreads the rows over sheets, and SaveRecording uses the target's extension to
 * choose between a byte copy and a saved book.
 */
#include "recorder/recording_file.h"

#include "bench/manual_entry.h"
#include "core/numtext.h"
#include "core/text_file.h"

#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace benchcal {

namespace {

constexpr int kDigits = 10;
constexpr int kMaxNameTries = 1000;
constexpr double kColumnWidth = 13;
constexpr const char* kLineEnd = "\r\n";

// An absent value becomes an empty field, so a temperature-only row ends in a comma.
std::string ValueText(const std::optional<double>& value) { return value ? PlainNumber(*value, kDigits) : ""; }

// An empty field is a value not taken; anything else must be a number.
bool ParseField(std::string_view field, std::optional<double>& value) {
    if (field.empty())
        return true;
    double parsed = 0;
    if (!ParseReading(field, parsed))
        return false;
    value = parsed;
    return true;
}

// Exactly two commas are needed: c2 stays npos when there is no first comma, and a third comma
// rejects the line. The time must parse, but the other fields may be empty. Example: "12.5,23.01,"
// gives elapsed 12.5, temperature 23.01 and no pressure. The header fails because its first field
// is not a number.
bool ParseLine(std::string_view line, RecorderRow& row) {
    const std::size_t c1 = line.find(',');
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(',', c1 + 1);
    if (c2 == std::string_view::npos || line.find(',', c2 + 1) != std::string_view::npos)
        return false;
    return ParseReading(line.substr(0, c1), row.elapsed) &&
           ParseField(line.substr(c1 + 1, c2 - c1 - 1), row.temperature) &&
           ParseField(line.substr(c2 + 1), row.pressure);
}

// Sheets are named by count (Sheet1, Sheet2, …), and each gets the three titles in row 1 and equal
// column widths.
workbook::Sheet& NewSheet(workbook::Workbook& book) {
    workbook::Sheet& sheet = book.addSheet(QStringLiteral("Sheet%1").arg(book.sheetCount() + 1));
    for (int col = 1; col <= 3; ++col) {
        sheet.setText(1, col, QString::fromLatin1(kRecorderColumns[col - 1]));
        sheet.setColumnWidth(col, kColumnWidth);
    }
    return sheet;
}

bool EndsWithCsv(const QString& name) { return name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive); }

// Copies the recording's bytes unchanged to the absolute target path. An open failure reports
// errno; a read failure leaves ok false with a read message; otherwise the message is whatever
// WriteFileWhole reported.
workbook::SaveOutcome SaveText(const std::string& path, const QString& target) {
    workbook::SaveOutcome out;
    out.path = QFileInfo(target).absoluteFilePath();
    out.name = QFileInfo(target).fileName();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.error = QString::fromLocal8Bit(std::strerror(errno));
        return out;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    out.ok = !in.bad() && WriteFileWhole(out.path.toStdString(), bytes, &error);
    out.error = in.bad() ? QStringLiteral("%1 cannot be read").arg(QString::fromStdString(path))
                         : QString::fromStdString(error);
    return out;
}

}  // namespace

std::string RecordingName(const QDate& date, double secondsOfDay) {
    return FormatDate(date, "mm-dd-yyyy") + "-" + Str(Int(secondsOfDay));
}

std::string RecordingHeader() {
    return std::string(kRecorderColumns[0]) + "," + kRecorderColumns[1] + "," + kRecorderColumns[2];
}

std::string RecordingLine(const RecorderRow& row) {
    return PlainNumber(row.elapsed, kDigits) + "," + ValueText(row.temperature) + "," + ValueText(row.pressure);
}

RecordingFile::~RecordingFile() { Close(); }

// Close runs first, so a repeated Create drops the earlier descriptor. With O_EXCL an existing
// name fails with EEXIST and the next candidate is tried: name.csv, then name (2).csv, up to name
// (1000).csv. Any other open error stops at once. The result then depends on writing the header.
bool RecordingFile::Create(const std::string& folder, const std::string& name, std::string& error) {
    Close();
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        error = "cannot make the folder " + folder + ": " + made.message();
        return false;
    }
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::string candidate =
            (std::filesystem::path(folder) / (name + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".csv")).string();
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            path_ = candidate;
            return WriteAll(RecordingHeader() + kLineEnd, error);
        }
        if (errno != EEXIST) {
            error = candidate + ": " + std::strerror(errno);
            return false;
        }
    }
    error = "every name for " + name + " in " + folder + " is taken";
    return false;
}

// The loop is needed because write may accept fewer bytes than asked. EINTR retries, and a write
// of zero bytes is a failure so the loop cannot spin.
bool RecordingFile::WriteAll(std::string_view bytes, std::string& error) {
    if (fd_ < 0) {
        error = "the recording file is not open";
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = path_ + ": " + (written < 0 ? std::strerror(errno) : "nothing could be written");
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool RecordingFile::Append(const RecorderRow& row, std::string& error) {
    return WriteAll(RecordingLine(row) + kLineEnd, error);
}

// fd_ is reset to -1, so later calls and the destructor do nothing, and any later Append reports
// the file not open.
void RecordingFile::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Example: a path ending in "name (2).csv" gives "name (2).xls" in the same folder.
std::string RecordingFile::BookPath() const {
    return std::filesystem::path(path_).replace_extension(".xls").string();
}

bool ReadRecording(const std::string& path, const std::function<void(const RecorderRow&)>& visit,
                   std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    // getline splits on \n, and the \r of each CRLF line end is removed before parsing. Only a
    // stream error fails the read; the header and any broken lines are skipped without a message.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        RecorderRow row;
        if (ParseLine(line, row))
            visit(row);
    }
    if (in.bad()) {
        error = path + " cannot be read";
        return false;
    }
    return true;
}

std::optional<workbook::Workbook> RecordingBook(const std::string& path, QString& error) {
    workbook::Workbook book;
    workbook::Sheet* sheet = &NewSheet(book);
    int row = 1;
    std::string why;
    const bool read = ReadRecording(
        path,
        [&](const RecorderRow& data) {
            if (row > kRowsPerSheet) {
                sheet = &NewSheet(book);
                row = 1;
            }
            ++row;
            sheet->setNumber(row, 1, data.elapsed);
            if (data.temperature)
                sheet->setNumber(row, 2, *data.temperature);
            if (data.pressure)
                sheet->setNumber(row, 3, *data.pressure);
        },
        why);
    if (!read) {
        error = QString::fromStdString(why);
        return std::nullopt;
    }
    // The book opens on its first sheet, whatever the number of sheets.
    book.selectSheet(1);
    return book;
}

workbook::SaveOutcome SaveRecording(const std::string& path, const QString& target) {
    if (EndsWithCsv(target))
        return SaveText(path, target);
    QString error;
    std::optional<workbook::Workbook> book = RecordingBook(path, error);
    // When the file cannot be read, the outcome carries the target's name and path with the read
    // error, and nothing is written.
    if (!book) {
        workbook::SaveOutcome out;
        out.name = QFileInfo(target).fileName();
        out.path = QFileInfo(target).absoluteFilePath();
        out.error = error;
        return out;
    }
    return workbook::SaveBookAs(*book, target);
}

}  // namespace benchcal
