/*
 * Checks the debug log and the file test beside it. DebugLog appends entries to Debug.$$$ in the
 * session's folder. DebugLogFile rotates that file past a byte limit and keeps a set number of
 * older copies, and an append to a path that cannot be written is passed over without failing.
 * FileExists is checked on a present and an absent file.
 */
#include "core/debug_log.h"
#include "core/services.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace benchcal {
namespace {

using testing::TempFolder;
using testing::TestSession;

TEST(DebugLog, AppendsALineAndAnEmptyLine) {
    TestSession t;
    DebugLog(t.session, "TCP_IP_Tx_Rx", "~23~20~02~10~01~AA", "2320", "");
    DebugLog(t.session, "L", "a", "b", "c");
    // Fields are joined by two spaces, empty ones included, and each entry ends with CRLF plus an
    // empty CRLF line.
    EXPECT_EQ(t.folder.Read("Debug.$$$"),
              "TCP_IP_Tx_Rx  ~23~20~02~10~01~AA  2320  \r\n\r\nL  a  b  c\r\n\r\n");
}

TEST(DebugLog, RotatesAtItsLimitKeepingTheLastFiles) {
    TempFolder folder;
    // The limit is 100 bytes with two old copies kept. Twenty entries of about 46 bytes force
    // several rotations, yet only .1 and .2 remain and the current file holds the last entry.
    DebugLogFile log(folder.File("Debug.$$$"), 100, 2);
    for (int i = 0; i < 20; ++i)
        log.Append("line", std::to_string(i), std::string(30, 'x'), "");
    EXPECT_TRUE(std::filesystem::exists(folder.File("Debug.$$$.1")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("Debug.$$$.2")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("Debug.$$$.3")));
    EXPECT_LT(std::filesystem::file_size(folder.File("Debug.$$$")), 200u);
    EXPECT_NE(folder.Read("Debug.$$$").find("line  19"), std::string::npos);
}

TEST(DebugLog, AnUnwritableLogIsSkippedSilently) {
    TempFolder folder;
    // A directory at the log path makes every append fail.
    std::filesystem::create_directory(folder.File("Debug.$$$"));
    DebugLogFile log(folder.File("Debug.$$$"));
    log.Append("a", "b", "c", "d");  // must not throw or crash
    SUCCEED();
}

TEST(Files, ExistsOnlyWhenItsDateCanBeRead) {
    TempFolder folder;
    folder.Write("factory.txt", "");
    EXPECT_TRUE(FileExists(folder.File("factory.txt")));
    EXPECT_FALSE(FileExists(folder.File("nothing.txt")));
}

}  // namespace
}  // namespace benchcal
