#pragma once
// The oven performance result file that several test stations append to on
// a shared folder: one record of 31 lines a finished evaluation, CR LF line
// ends, single-byte text, in the layout the other stations read. A record
// is appended whole or not at all under an exclusive lock, so that stations
// appending at once never interleave; beside the file lies a backup named
// like it with "_bak" appended, identical to it after every record.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace benchcal {

struct OvenPerformanceRecord;
struct Session;

inline constexpr int kOvenRecordLines = 31;
inline constexpr char kOvenDatabaseName[] = "Kestrel4600OvenPerformance.dbf";
inline constexpr char kOvenDatabasePathFile[] = "Kestrel4600OvenPerformance.def";

// A number line: the number with its sign blank (up to `digits` significant
// digits, no zero before the point) and one blank after it: " 230 ", " .12 ".
std::string RecordNumber(double value, int digits = 7);
// Days since 30 December 1899, the time of day as the fraction.
double DaysSince1899(int year, int month, int day, double secondsOfDay);

// The record's lines, in order.
std::vector<std::string> OvenRecordLines(const OvenPerformanceRecord& record, bool passed, double timeStamp,
                                         const std::string& programVersion);

// Appends the lines as one record and refreshes the backup. On failure the
// file is as it was and error says why; backupError is set when the record
// went in but the backup could not be made.
struct AppendResult {
    bool appended = false;
    bool backedUp = false;
    std::string error;
};
AppendResult AppendOvenRecord(const std::string& path, const std::vector<std::string>& lines);

// The records of the file as the viewer shows them, one row of 22 columns
// a whole record: lines 1 to 14 as read, lines 15 to 20 back in percent,
// line 21, and line 22 without its " (min.)". Nothing for a missing file.
using OvenDatabaseRow = std::array<std::string, 22>;
std::vector<OvenDatabaseRow> ReadOvenDatabase(const std::string& path);

// Where the result file is: the path file's first line in the program
// folder, else the default file there.
std::string StoredOvenDatabasePath(const Session& session);
// Remembers the path in the path file; false when it cannot be written.
bool StoreOvenDatabasePath(const Session& session, const std::string& path);
// True when the file's folder is on a server (a network file system, or a
// path written the network way).
bool IsOnServer(const std::string& path);
// True when a file can be created, written and deleted in the folder of path.
bool IsValidPath(const std::string& path);
// The trimmed path up to and including its last separator; "" when none.
std::string Get_Dir_From_FullPath(const std::string& path);
// The trimmed path after its last separator.
std::string Get_File_From_FullPath(const std::string& path);
// A result file name: ends in ".dbf" (any case) and is longer than five characters.
bool IsDatabaseFileName(const std::string& name);

}  // namespace benchcal
