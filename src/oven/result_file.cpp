/*
 * Appends finished oven evaluations to the shared result file and reads them back for viewing, and
 * holds the path helpers that find and check that file. AppendOvenRecord joins the lines from
 * OvenRecordLines with CR LF, takes an exclusive flock on the file, has AppendLocked write the
 * bytes, sync them and compare them with a read-back, and only then has BackUpLocked copy the
 * whole locked file to the "_bak" file. The lock is held by the Fd, so it covers the write, the
 * check and the backup, and it ends when the descriptor closes. ReadOvenDatabase cuts the file
 * into blocks of kOvenRecordLines and maps each block to a viewer row.
 */
#include "oven/result_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/numtext.h"
#include "core/session.h"
#include "core/text_file.h"
#include "oven/performance.h"

namespace benchcal {

namespace {

constexpr int kSingleDigits = 7, kStampDigits = 15;
constexpr int kFirstPercentLine = 15, kLastPercentLine = 20;
// Removing these six characters from " 12.3 (min.)" leaves "12.3 " with its blank.
constexpr std::size_t kMinutesSuffix = 6;  // "(min.)" of " (min.)"
// The result file grows by some 300 bytes a record; this is decades of them.
constexpr std::uintmax_t kDatabaseLimit = 256u << 20;
// Another station holds the lock for one record's write; this is ample.
constexpr auto kLockWait = std::chrono::seconds(10);
// With a 10 s wait this allows about 500 tries before LockExclusive gives up.
constexpr auto kLockRetry = std::chrono::milliseconds(20);

// Only blanks and tabs are stripped; an all-blank text gives "".
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The file descriptor, closed on every way out.
class Fd {
public:
    // Takes ownership of fd; a negative value, as from a failed open, is never closed.
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Not copyable, so the descriptor is closed exactly once.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Non-blocking tries every kLockRetry until kLockWait has passed. EWOULDBLOCK (held elsewhere) and
// EINTR are retried; any other error fails at once, and errno is left for SystemError.
bool LockExclusive(int fd) {
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(kLockRetry);
    }
    return true;
}

// Loops because write may take fewer bytes than asked. A zero-byte write is treated as failure, so
// the loop cannot spin forever.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// pread reads at an absolute offset and leaves the descriptor's position alone. Reaching the end
// of the file before count bytes returns false, so a short file fails the read-back.
bool ReadAt(int fd, off_t from, std::size_t count, std::string& out) {
    out.assign(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, out.data() + done, count - done, from + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the record at the end of the locked file and reads it back; on any
// failure the file is cut back to where it was.
bool AppendLocked(int fd, const std::string& bytes, std::string& error) {
    // The size before writing is where the record must start; because of O_APPEND the write goes
    // there, and on failure the file is cut back to it.
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        error = SystemError("cannot read the file's size");
        return false;
    }
    std::string back;
    // Any step failing, or the bytes read back differing, takes the truncate path, so a partly
    // written record is never left in the file.
    if (WriteAll(fd, bytes) && ::fsync(fd) == 0 && ReadAt(fd, before.st_size, bytes.size(), back) && back == bytes)
        return true;
    error = SystemError("the record could not be written whole");
    if (::ftruncate(fd, before.st_size) != 0 || ::fsync(fd) != 0)
        error += "; the file could not be put back as it was";
    return false;
}

// The backup: the locked file's content, written whole beside it.
bool BackUpLocked(int fd, const std::string& path, std::string& error) {
    // Called while the lock is still held, so the backup includes the record just appended and
    // nothing another station writes later.
    struct stat now {};
    std::string content;
    if (::fstat(fd, &now) != 0 || !ReadAt(fd, 0, static_cast<std::size_t>(now.st_size), content)) {
        error = SystemError("cannot read the file back");
        return false;
    }
    return WriteFileWhole(path + "_bak", content, &error);
}

}  // namespace

// For example, RecordNumber(230) gives " 230 " in the layout described in the header.
std::string RecordNumber(double value, int digits) { return Str(value, digits) + " "; }

// For example, 1 January 1900 at noon gives 2 days plus 43200 / 86400, which is 2.5.
double DaysSince1899(int year, int month, int day, double secondsOfDay) {
    using namespace std::chrono;
    const sys_days epoch = year_month_day{std::chrono::year{1899}, std::chrono::month{12}, std::chrono::day{30}};
    const sys_days date = year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
    return (date - epoch).count() + secondsOfDay / 86400.0;
}

// The initializer holds 23 lines: 1 to 22 are what ReadOvenDatabase shows, and 23 is the model
// flag, "1" only when EModel is known and true. A missing ACMains is written as 0.
std::vector<std::string> OvenRecordLines(const OvenPerformanceRecord& r, bool passed, double timeStamp,
                                         const std::string& programVersion) {
    // The percentages are written as fractions, computed in single precision.
    const auto fraction = [](float percent) { return RecordNumber(percent / 100.0f); };
    std::vector<std::string> lines{
        r.SerialNumber,
        passed ? "Passed" : "Not passed",
        RecordNumber(timeStamp, kStampDigits),
        r.TestDate,
        r.Operator,
        RecordNumber(r.ACMains.value_or(0)),
        RecordNumber(r.TLowSet),
        RecordNumber(r.THighSet),
        RecordNumber(r.HeatingTime),
        RecordNumber(r.HeatingSpec),
        RecordNumber(r.HeatingSpec + r.HeatingMargin),
        RecordNumber(r.CoolingTime),
        RecordNumber(r.CoolingSpec),
        RecordNumber(r.CoolingSpec + r.CoolingMargin),
        fraction(r.Pwl50),
        fraction(r.Pwl50Spec),
        fraction(r.Pwl50Tol),
        fraction(r.Pwl350),
        fraction(r.Pwl350Spec),
        fraction(r.Pwl350Tol),
        programVersion,
        r.TotalEvalTime,
        r.EModel.value_or(false) ? "1" : "0",
    };
    // Pads the 23 lines to 31 with empty lines, so every record takes the same number of lines and
    // a reader can step through the file by kOvenRecordLines.
    lines.resize(kOvenRecordLines);
    return lines;
}

AppendResult AppendOvenRecord(const std::string& path, const std::vector<std::string>& lines) {
    AppendResult result;
    std::string bytes;
    for (const auto& line : lines)
        bytes.append(line).append("\r\n");
    // O_CREAT makes the first station to append create the file; O_APPEND makes every write land
    // at the current end.
    const Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0664));
    if (fd.get() < 0) {
        result.error = SystemError("cannot open " + path);
        return result;
    }
    // The lock ends with the descriptor.
    if (!LockExclusive(fd.get())) {
        result.error = SystemError("another station keeps " + path + " locked");
        return result;
    }
    // backedUp is tried only after a successful append. If the backup then fails, appended stays
    // true while error is set.
    result.appended = AppendLocked(fd.get(), bytes, result.error);
    if (result.appended)
        result.backedUp = BackUpLocked(fd.get(), path, result.error);
    return result;
}

std::vector<OvenDatabaseRow> ReadOvenDatabase(const std::string& path) {
    std::vector<OvenDatabaseRow> rows;
    // The size limit stops an oversized file from being read in whole; when ReadLines gives
    // nothing, no rows are returned.
    const auto lines = ReadLines(path, nullptr, kDatabaseLimit);
    if (!lines)
        return rows;
    for (std::size_t at = 0; at + kOvenRecordLines <= lines->size(); at += kOvenRecordLines) {
        OvenDatabaseRow row;
        for (int line = 1; line <= 22; ++line) {
            std::string text = (*lines)[at + static_cast<std::size_t>(line - 1)];
            if (line >= kFirstPercentLine && line <= kLastPercentLine)
                text = Str(static_cast<float>(LeadingNumber(text)) * 100.0f);
            if (line == 22 && text.size() > kMinutesSuffix)
                text.resize(text.size() - kMinutesSuffix);
            row[static_cast<std::size_t>(line - 1)] = text;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string StoredOvenDatabasePath(const Session& session) {
    const auto lines = ReadLines(session.ProgramFolder() + kOvenDatabasePathFile);
    // A missing path file, an empty one, or a blank first line all fall back to the default name
    // in the program folder.
    const std::string stored = lines && !lines->empty() ? Trimmed(lines->front()) : "";
    return stored.empty() ? session.ProgramFolder() + kOvenDatabaseName : stored;
}

bool StoreOvenDatabasePath(const Session& session, const std::string& path) {
    return WriteLinesWhole(session.ProgramFolder() + kOvenDatabasePathFile, {path});
}

bool IsOnServer(const std::string& path) {
    // A "\\\\" anywhere in the path or a leading "//" counts as a network path without checking
    // the file system.
    if (path.find("\\\\") != std::string::npos || path.rfind("//", 0) == 0)
        return true;
    struct statfs fs {};
    std::string folder = Get_Dir_From_FullPath(path);
    // A path with no separator, or a folder statfs cannot reach, is reported as not on a server.
    if (folder.empty() || ::statfs(folder.c_str(), &fs) != 0)
        return false;
    // NFS, SMB, CIFS and SMB2 mounts.
    constexpr long kNetworkTypes[] = {0x6969, 0x517B, static_cast<long>(0xFF534D42), static_cast<long>(0xFE534D42)};
    return std::find(std::begin(kNetworkTypes), std::end(kNetworkTypes), static_cast<long>(fs.f_type)) !=
           std::end(kNetworkTypes);
}

bool IsValidPath(const std::string& path) {
    const std::string folder = Get_Dir_From_FullPath(path);
    if (folder.empty())
        return false;
    // A name of its own, so that two stations checking the same folder at
    // once cannot delete each other's scratch file.
    QTemporaryFile scratch(QString::fromStdString(folder) + QStringLiteral("scratch-XXXXXX"));
    // The folder already ends in its separator, so the template is added directly. QTemporaryFile
    // removes the file when it goes out of scope, which covers the delete part of the check.
    return scratch.open() && scratch.write("\r\n") == 2 && scratch.flush();
}

std::string Get_Dir_From_FullPath(const std::string& path) {
    const std::string trimmed = Trimmed(path);
    const auto last = trimmed.find_last_of("/\\");
    // For example, "a/b/c.dbf" gives "a/b/", and "c.dbf" gives "".
    return last == std::string::npos ? "" : trimmed.substr(0, last + 1);
}

std::string Get_File_From_FullPath(const std::string& path) {
    const std::string trimmed = Trimmed(path);
    const auto last = trimmed.find_last_of("/\\");
    // For example, "a\\b\\c.dbf" gives "c.dbf"; a path with no separator comes back whole after
    // trimming.
    return last == std::string::npos ? trimmed : trimmed.substr(last + 1);
}

bool IsDatabaseFileName(const std::string& name) {
    // Five characters or fewer is refused, so ".dbf" and "x.dbf" both fail while "ab.DbF" passes.
    if (name.size() <= 5)
        return false;
    std::string ending = name.substr(name.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::toupper(c); });
    return ending == ".DBF";
}

}  // namespace benchcal
