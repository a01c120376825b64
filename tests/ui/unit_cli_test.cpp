// benchcal-cli unit against a unit in process.
#include "cli/cli.h"
#include "fake_unit.h"
#include "support/test_session.h"
#include "support/borrowed.h"

#include <gtest/gtest.h>

#include <sstream>

namespace benchcal {
namespace {

class UnitCliTest : public ::testing::Test {
protected:
    // Each run starts with empty streams and a fresh clock but borrows the fixture's unit, so
    // values written by one run are read by the next; the temporary folder is put in front of the
    // arguments as --folder.
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        cli::Environment env{out, err, "",
                             [](double) { return std::make_unique<VirtualClock>(); },
                             [this](std::string&) -> std::unique_ptr<Link> { return std::make_unique<testing::BorrowedLink>(unit); }};
        args.insert(args.begin(), {"--folder", folder.Path()});
        return cli::Run(args, env);
    }
    testing::TempFolder folder;
    testing::FakeUnit unit;
    std::ostringstream out, err;
};

TEST_F(UnitCliTest, ShowPrintsOneValueALine) {
    EXPECT_EQ(Run({"unit", "show"}), cli::kExitOk) << err.str();
    // The untouched fake unit reports an offset of 0.00.
    EXPECT_EQ(out.str(), "date 12312019\nserial 712001234\ncassette 712101234\npressure 99.87\noffset 0.00\nruns 1234\n");
}

TEST_F(UnitCliTest, SetSerialIsReadBack) {
    EXPECT_EQ(Run({"unit", "set", "serial", "712009876"}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "serial 712009876\n");
    // The unit keeps the serial blank-padded to twelve characters, while the command prints it
    // trimmed.
    EXPECT_EQ(unit.Text(134, 112), "712009876   ");
}

TEST_F(UnitCliTest, WindowChecksAndFactoryLockApply) {
    // A serial of the wrong form fails with the window's refusal text, one line per part.
    EXPECT_EQ(Run({"unit", "set", "serial", "712341234"}), cli::kExitFailed);
    EXPECT_EQ(err.str(),
              "Sorry the Serial number must be 9 characters, and starting with '7'\n"
              "A valid Serial Number is '7xx00xxxx'\n");
    EXPECT_EQ(Run({"unit", "set", "date", "01012020"}), cli::kExitFailed) << "no factory marker here";
    EXPECT_NE(err.str().find("Sorry this function is only available in the factory"), std::string::npos);
    EXPECT_EQ(unit.Text(134, 113), "12312019");
    // The factory marker is checked on every run, so writing it between runs unlocks the date.
    folder.Write("factory.txt", "");
    EXPECT_EQ(Run({"unit", "set", "date", "01012020"}), cli::kExitOk) << err.str();
    EXPECT_EQ(unit.Text(134, 113), "01012020");
    // An unknown field is a usage error rather than a failure.
    EXPECT_EQ(Run({"unit", "set", "colour", "red"}), cli::kExitUsage);
}

TEST_F(UnitCliTest, ResetRunsAndSilentUnit) {
    EXPECT_EQ(Run({"unit", "reset-runs"}), cli::kExitOk);
    // The count goes to standard output and the notice to standard error.
    EXPECT_EQ(out.str(), "runs 0\n");
    EXPECT_NE(err.str().find("Total runs zeroed!!!!!"), std::string::npos);
    // A silent unit makes both reading and resetting fail.
    unit.SetSilent(true);
    EXPECT_EQ(Run({"unit", "show"}), cli::kExitFailed);
    EXPECT_EQ(Run({"unit", "reset-runs"}), cli::kExitFailed);
}

}  // namespace
}  // namespace benchcal
