// The shared result file: the record's lines byte for byte, whole appends
// under a lock from several processes at once, the backup, a write that
// fails part-way, and the viewer's rows.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/text_file.h"
#include "oven/performance.h"
#include "oven/result_file.h"
#include "support/file_size_limit.h"
#include "support/test_session.h"

namespace benchcal::testing {
namespace {

// A fixed record for the file tests. ApplyOvenSpecs fills the specs from the model and mains
// before the measured values are set.
OvenPerformanceRecord Record(const std::string& serial = "712001234") {
    OvenPerformanceRecord r;
    r.SerialNumber = serial;
    r.TestDate = "March 05, 2026";
    r.Operator = "Ann";
    r.TotalEvalTime = "18.5 (min.)";
    r.ACMains = 230;
    r.EModel = false;
    ApplyOvenSpecs(r);
    r.HeatingTime = 250;
    r.CoolingTime = 170;
    r.Pwl50 = 12.3f;
    r.Pwl350 = 37.5f;
    return r;
}

std::vector<std::string> Lines(const std::string& serial = "712001234") {
    // Lines are built as passed, with the time of day at noon and a fixed version string. Noon
    // gives the .5 in the record's third line.
    return OvenRecordLines(Record(serial), true, DaysSince1899(2026, 3, 5, 12 * 3600), "1.00.76");
}

TEST(OvenRecord, LinesAsTheOtherStationsReadThem) {
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 31u);
    // Percentages are written as fractions with no leading zero: Pwl50 12.3 becomes " .123 " and
    // Pwl350 37.5 becomes " .375 ". Lines after the 23rd are empty, up to 31.
    const std::vector<std::string> head{"712001234", "Passed", " 46086.5 ", "March 05, 2026", "Ann", " 230 ",
                                        " 50 ", " 350 ", " 250 ", " 240 ", " 255 ", " 170 ", " 180 ", " 195 ",
                                        " .123 ", " .12 ", " .02 ", " .375 ", " .37 ", " .05 ", "1.00.76",
                                        "18.5 (min.)", "0"};
    for (std::size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]) << "line " << i + 1;
    for (std::size_t i = head.size(); i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "") << "line " << i + 1;
}

TEST(OvenResultFile, TwoRecordsMakeSixtyTwoLinesWithAnIdenticalBackupAndNoScratchFile) {
    TempFolder folder;
    const std::string path = folder.File(kOvenDatabaseName);
    ASSERT_TRUE(AppendOvenRecord(path, Lines("A1")).appended);
    const AppendResult second = AppendOvenRecord(path, Lines("A2"));
    // The second append finds an existing file and must also report the backup as made.
    ASSERT_TRUE(second.appended && second.backedUp) << second.error;
    const std::string bytes = folder.Read(kOvenDatabaseName);
    EXPECT_EQ(ReadLines(path)->size(), 62u);
    // The first LF must directly follow a CR, so lines end in CR LF.
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "CR LF line ends";
    EXPECT_EQ(folder.Read(std::string(kOvenDatabaseName) + "_bak"), bytes);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the database and its backup remain in the folder; no scratch file is left behind.
    EXPECT_EQ(names, (std::vector<std::string>{kOvenDatabaseName, std::string(kOvenDatabaseName) + "_bak"}));
}

// Two forked children each append 50 records at the same time. Each child's exit status is its
// count of failed appends.
TEST(OvenResultFile, StationsAppendingAtOnceLoseNoRecordAndMixNone) {
    TempFolder folder;
    const std::string path = folder.File(kOvenDatabaseName);
    constexpr int kEach = 50;
    std::vector<pid_t> children;
    for (const char* station : {"P1-", "P2-"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < kEach; ++i)
                failed += !AppendOvenRecord(path, Lines(station + std::to_string(i))).appended;
            ::_exit(failed);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto lines = ReadLines(path, nullptr, 64u << 20).value();
    ASSERT_EQ(lines.size(), 2u * kEach * 31);
    std::set<std::string> serials;
    for (std::size_t at = 0; at < lines.size(); at += 31) {
        serials.insert(lines[at]);
        EXPECT_EQ(lines[at + 1], "Passed") << "record at line " << at + 1;
        EXPECT_EQ(lines[at + 20], "1.00.76") << "record at line " << at + 1;
    }
    // 100 distinct serials mean no record was lost or written twice.
    EXPECT_EQ(serials.size(), 2u * kEach);
    EXPECT_EQ(folder.Read(std::string(kOvenDatabaseName) + "_bak"), folder.Read(kOvenDatabaseName));
}

TEST(OvenResultFile, AWriteThatFailsPartWayLeavesTheFileAsItWas) {
    TempFolder folder;
    const std::string path = folder.File(kOvenDatabaseName);
    ASSERT_TRUE(AppendOvenRecord(path, Lines("A1")).appended);
    const std::string before = folder.Read(kOvenDatabaseName);
    AppendResult result;
    {
        // The size limit is set 40 bytes past the file's size, which is less than a 31-line CR LF
        // record takes. The append must fail, report an error and leave the file byte for byte as
        // before.
        FileSizeLimit limit(before.size() + 40);
        result = AppendOvenRecord(path, Lines("A2"));
    }
    EXPECT_FALSE(result.appended);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(folder.Read(kOvenDatabaseName), before);
}

TEST(OvenResultFile, AFolderThatCannotBeWrittenIsRefused) {
    TempFolder folder;
    std::filesystem::create_directory(folder.File("locked"));
    std::filesystem::permissions(folder.File("locked"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
    const std::string path = folder.File("locked/") + kOvenDatabaseName;
    // Root ignores the directory's permissions, so the refusal is checked only for other users.
    if (::geteuid() != 0) {
        EXPECT_FALSE(AppendOvenRecord(path, Lines()).appended);
        EXPECT_FALSE(IsValidPath(path));
    }
    EXPECT_TRUE(IsValidPath(folder.File(kOvenDatabaseName)));
    // A folder that does not exist is not a valid path either.
    EXPECT_FALSE(IsValidPath(folder.File("missing/") + kOvenDatabaseName));
}

TEST(OvenDatabaseViewer, ShowsWholeRecordsWithThePercentagesBack) {
    TempFolder folder;
    const std::string path = folder.File(kOvenDatabaseName);
    EXPECT_TRUE(ReadOvenDatabase(path).empty()) << "a missing file shows the headings only";
    ASSERT_TRUE(AppendOvenRecord(path, Lines("A1")).appended);
    ASSERT_TRUE(AppendOvenRecord(path, Lines("A2")).appended);
    // A record cut short by another program is not shown.
    std::string bytes = folder.Read(kOvenDatabaseName);
    // Two lines of a third record are appended by hand. The viewer must show only the two whole
    // records.
    folder.Write(kOvenDatabaseName, bytes + "A3\r\nPassed\r\n");
    const auto rows = ReadOvenDatabase(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "A2");
    EXPECT_EQ(rows[0][5], " 230 ");
    // The viewer turns the fractions back into percentages: " .123 " shows as " 12.3" and " .375 "
    // as " 37.5".
    EXPECT_EQ(rows[0][14], " 12.3");
    EXPECT_EQ(rows[0][17], " 37.5");
    EXPECT_EQ(rows[0][20], "1.00.76");
    EXPECT_EQ(rows[0][21], "18.5 ");
}

TEST(OvenDatabasePath, PartsOfAPathAndWhatNamesAResultFile) {
    // Surrounding spaces are trimmed. A bare name has an empty folder, and a path ending in a
    // slash has an empty file name.
    EXPECT_EQ(Get_Dir_From_FullPath(" /srv/share/Kestrel.dbf "), "/srv/share/");
    EXPECT_EQ(Get_File_From_FullPath(" /srv/share/Kestrel.dbf "), "Kestrel.dbf");
    EXPECT_EQ(Get_Dir_From_FullPath("Kestrel.dbf"), "");
    EXPECT_EQ(Get_File_From_FullPath("/srv/share/"), "");
    // The .dbf extension matches in any case, but a name must come before it.
    EXPECT_TRUE(IsDatabaseFileName("ab.DbF"));
    EXPECT_FALSE(IsDatabaseFileName(".dbf"));
    EXPECT_FALSE(IsDatabaseFileName("results.txt"));
    // Both the backslash UNC form and the double-slash form count as on a server; a local absolute
    // path does not.
    EXPECT_TRUE(IsOnServer("\\\\server\\share\\Kestrel4600OvenPerformance.dbf"));
    EXPECT_TRUE(IsOnServer("//server/share/Kestrel4600OvenPerformance.dbf"));
    EXPECT_FALSE(IsOnServer("/tmp/Kestrel4600OvenPerformance.dbf"));
}

TEST(OvenDatabasePath, RememberedInThePathFileElseTheProgramFolder) {
    TestSession t;
    // With no path file yet, the stored path is the program folder plus the default name.
    EXPECT_EQ(StoredOvenDatabasePath(t.session), t.folder.Path() + kOvenDatabaseName);
    ASSERT_TRUE(StoreOvenDatabasePath(t.session, "/srv/share/results.dbf"));
    // The choice is written to the path file with a CR LF ending, and reading it back gives the
    // bare path.
    EXPECT_EQ(t.folder.Read(kOvenDatabasePathFile), "/srv/share/results.dbf\r\n");
    EXPECT_EQ(StoredOvenDatabasePath(t.session), "/srv/share/results.dbf");
}

}  // namespace
}  // namespace benchcal::testing
