// benchcal-cli table: the gas set-point workbook from the command line.
#include "cli/cli.h"

#include "support/test_session.h"
#include "workbook/xls_readback.h"

#include <gtest/gtest.h>

#include <sstream>

namespace benchcal {
namespace {

// Runs the table subcommand in-process with captured streams. The link factory always fails, so
// these commands must work without an instrument.
class TableCommandTest : public ::testing::Test {
protected:
    int Run(std::vector<std::string> args)
    {
        // Prepending --folder keeps every file the command writes inside the temporary folder.
        args.insert(args.begin(), {"--folder", folder.Path()});
        cli::Environment env{out, err, folder.Path(),
                             [](double) { return std::make_unique<VirtualClock>(); },
                             [](std::string& error) -> std::unique_ptr<Link> {
                                 error = "no instrument in this test";
                                 return nullptr;
                             }};
        return cli::Run(args, env);
    }
    // Splits the captured standard output into lines for position checks.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    benchcal::testing::TempFolder folder;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(TableCommandTest, PrintsCfThenTheTable)
{
    ASSERT_EQ(Run({"table", "Split-Flow", "--measured", "5.1,10.2,25.5,51,76.5,102,153", "--block-temp", "20"}), 0)
        << err.str();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_NEAR(std::stod(lines[0]), 1.0, 1e-6);
    EXPECT_NEAR(std::stod(lines[1]), 0.0, 0.5);
    EXPECT_NEAR(std::stod(lines[256]), 127500, 0.5);
}

TEST_F(TableCommandTest, SavesTheWorkbookWhenAsked)
{
    const std::string file = folder.File("purge.xls");
    ASSERT_EQ(Run({"table", "Purge-Flow", "--measured", "1,1.5,2.5,4,5.2", "--out", file}), 0) << err.str();
    const auto back = benchcal::testing::ReadBackXls(QString::fromStdString(file));
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(back.cell("Purge-Flow", "B14")["value"].toDouble(), 5.2);
    EXPECT_NEAR(back.cell("Purge-Flow", "G34")["value"].toDouble(), std::stod(Lines()[0]), 1e-6);

    // An output path in a missing directory ends with exit code 1 and "cannot write" on the error
    // stream.
    EXPECT_EQ(Run({"table", "Purge-Flow", "--measured", "1,1.5,2.5,4,5", "--out", folder.File("no/dir/x.xls")}), 1);
    EXPECT_NE(err.str().find("cannot write"), std::string::npos);
}

TEST_F(TableCommandTest, BadUsage)
{
    // Each case is a usage error: no table name, an unknown name, three values where the other
    // Purge-Flow runs give five, a non-numeric or empty value, a non-numeric --block-temp, and
    // --measured with nothing after it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"table"},
             {"table", "Nope", "--measured", "1"},
             {"table", "Purge-Flow", "--measured", "1,2,3"},
             {"table", "Purge-Flow", "--measured", "1,2,x,4,5"},
             {"table", "Purge-Flow", "--measured", "1,2,,4,5"},
             {"table", "Purge-Flow", "--measured", "1,2,3,4,5", "--block-temp", "warm"},
             {"table", "Purge-Flow", "--measured"},
         }) {
        // The error stream is reset so each case's usage text is checked on its own.
        err.str("");
        EXPECT_EQ(Run(args), 2) << args.size();
        EXPECT_NE(err.str().find("usage:"), std::string::npos);
    }
}

}  // namespace
}  // namespace benchcal
