#pragma once
// Where a recording goes. Each row is appended to a text file (comma
// separated, one row a line) the moment it is taken, so a recording
// survives a crash of the program however long it ran. The Excel 97 book
// is made from that file when the recording stops or is saved elsewhere,
// and is written whole or not at all.
#include "workbook/report_file.h"
#include "workbook/workbook.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace benchcal {

inline constexpr char kRecordingFolder[] = "Recording_data";

struct RecorderRow {
    double elapsed = 0;  // seconds since the first row
    std::optional<double> temperature;
    std::optional<double> pressure;
};

// The three column titles of the sheet.
inline constexpr const char* kRecorderColumns[] = {"Time (sec.)", "Temp. (C)", "Press. (kPa)"};

// An Excel 97 sheet has 65536 rows: the header and this many rows of data.
// A longer recording continues on further sheets of the book.
inline constexpr int kRowsPerSheet = 65535;

// "03-15-2024- 45296": the date as mm-dd-yyyy, a dash, and the whole
// seconds of the day with a blank where a sign would go.
std::string RecordingName(const QDate& date, double secondsOfDay);

// The file's first line, the column titles, and a row as a line of the
// file ("12.5,23.01,"), both without their line end.
std::string RecordingHeader();
std::string RecordingLine(const RecorderRow& row);

class RecordingFile {
public:
    RecordingFile() = default;
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Makes the folder and in it name + ".csv" with the header line; an
    // earlier recording of the same name is never replaced: " (2)" and so
    // on are added. False with the reason when no file could be made.
    bool Create(const std::string& folder, const std::string& name, std::string& error);
    // The row reaches the system before this returns.
    bool Append(const RecorderRow& row, std::string& error);
    void Close();

    const std::string& Path() const { return path_; }
    // The Excel 97 book beside the file: the same name with ".xls".
    std::string BookPath() const;

private:
    bool WriteAll(std::string_view bytes, std::string& error);

    int fd_ = -1;
    std::string path_;
};

// Every row of a recording file in order; a line that is no row (one cut
// short by a crash) is skipped. False with the reason when the file cannot
// be read.
bool ReadRecording(const std::string& path, const std::function<void(const RecorderRow&)>& visit,
                   std::string& error);

// The recording as a book: the titles in row 1 of each sheet and the rows
// below them, kRowsPerSheet a sheet. Nothing, with the reason, when the
// file cannot be read.
std::optional<workbook::Workbook> RecordingBook(const std::string& path, QString& error);

// Writes the recording to target, whole or not at all: as text when the
// name ends in ".csv" (any case), otherwise as an Excel 97 book.
workbook::SaveOutcome SaveRecording(const std::string& path, const QString& target);

}  // namespace benchcal
