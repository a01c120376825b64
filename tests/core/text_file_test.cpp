/*
 * Exercises the whole-file writers and ReadLines. WriteFileWhole and WriteLinesWhole replace a
 * file only when every byte is written; a failed write keeps the old content and leaves no
 * temporary file. ReadLines refuses a missing, non-regular or too-large file and reports why
 * through its out-parameter.
 */
#include "core/text_file.h"
#include "support/file_size_limit.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace benchcal {
namespace {

using testing::FileSizeLimit;
using testing::TempFolder;

const std::string kOldContent = "the old file, whole\r\n";

TEST(WriteFileWhole, AFailedWriteKeepsTheOldFile) {
    TempFolder folder;
    folder.Write("kept.cfg", kOldContent);
    std::string error;
    {
        // Within this block, writes are capped at 16 bytes, so both writes below fail.
        FileSizeLimit full(16);
        EXPECT_FALSE(WriteFileWhole(folder.File("kept.cfg"), std::string(4096, 'x'), &error));
        EXPECT_FALSE(WriteLinesWhole(folder.File("kept.cfg"), {"a line longer than the sixteen bytes"}));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(folder.Read("kept.cfg"), kOldContent);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(WriteFileWhole, ReplacesTheFileWhenEveryByteIsWritten) {
    TempFolder folder;
    folder.Write("new.cfg", kOldContent);
    // Each line is written with a CRLF after it, the last one included.
    ASSERT_TRUE(WriteLinesWhole(folder.File("new.cfg"), {"one", "two"}));
    EXPECT_EQ(folder.Read("new.cfg"), "one\r\ntwo\r\n");
}

TEST(ReadLines, RefusesWhatIsNotASmallRegularFile) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
    folder.Write("big", std::string(2048, 'a'));
    std::filesystem::create_symlink("/dev/zero", folder.File("zero"));
    struct Case {
        std::string path;
        std::string why;
    };
    // A missing file yields an empty reason. The FIFO and the link to /dev/zero are not regular
    // files. 2048 bytes exceed the 1024-byte limit passed in.
    for (const Case& c : {Case{folder.File("missing"), ""}, Case{folder.File("fifo"), "it is not a regular file"},
                          Case{folder.File("zero"), "it is not a regular file"},
                          Case{folder.File("big"), "it is larger than 1 KiB"}}) {
        // The "unset" start shows the reason is overwritten in every case, even with an empty text
        // for a missing file.
        std::string why = "unset";
        EXPECT_FALSE(ReadLines(c.path, &why, 1024)) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
}

}  // namespace
}  // namespace benchcal
