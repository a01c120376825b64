// The bench commands of benchcal-cli, in process, against instruments on
// pseudo-terminals.
#include "cli/cli.h"
#include "pty_pair.h"
#include "support/test_session.h"

#include <gmock/gmock.h>

#include <mutex>
#include <sstream>

namespace benchcal::testing {
namespace {

using ::testing::HasSubstr;

class CliBenchTest : public ::testing::Test {
protected:
    int Run(cli::Args args) {
        out.str("");
        err.str("");
        cli::Environment env{
            out, err, folder.Path(),
            [](double scale) { return std::make_unique<RealClock>(scale); },
            [](std::string& error) -> std::unique_ptr<Link> {
                error = "no instrument in this test";
                return nullptr;
            },
        };
        args.insert(args.begin(), {"--folder", folder.Path()});
        return cli::Run(args, env);
    }
    std::string Port(int com) { return std::to_string(com) + "=" + pty.Slave(); }

    TempFolder folder;
    Pty pty;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(CliBenchTest, MeterPrintsTheReadingFromThePortGiven) {
    ASSERT_TRUE(pty.Ok());
    PtyInstrument meter(pty, PclAnswering("101.325,KPA,23.45,CEL,0.000,KPA  \r"));
    EXPECT_EQ(Run({"--port", Port(7), "meter", "pressure"}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "101.325 kPa\n");
    EXPECT_EQ(Run({"--port", Port(7), "meter", "temperature"}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "23.45 C\n");
    EXPECT_EQ(Run({"--port", Port(7), "meter", "voltage"}), cli::kExitFailed);
    EXPECT_THAT(err.str(), HasSubstr("The returned value is missing the Voltage tag 'V'\n"));
}

TEST_F(CliBenchTest, JigKeepsTheOtherOutputsTheBoxReports) {
    ASSERT_TRUE(pty.Ok());
    std::mutex mutex;
    std::string state = "01";
    PtyInstrument box(pty, [&](const std::string& line) {
        std::lock_guard lock(mutex);
        if (line.rfind("!002", 0) == 0)
            state = line.substr(4);
        return line == "?002" ? ">00" + state + "\r" : std::string();
    });
    EXPECT_EQ(Run({"--port", Port(5), "jig", "7", "on"}), cli::kExitOk) << err.str();
    EXPECT_THAT(out.str(), ::testing::StartsWith("81\n0 on\n"));
    EXPECT_EQ(Run({"--port", Port(5), "jig", "show"}), cli::kExitOk) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("7 on\n"));
    EXPECT_EQ(Run({"--port", Port(5), "jig", "0", "off"}), cli::kExitOk) << err.str();
    EXPECT_THAT(out.str(), ::testing::StartsWith("80\n"));
}

TEST_F(CliBenchTest, SourceSendsTheSettingAndSwitchesOn) {
    ASSERT_TRUE(pty.Ok());
    std::mutex mutex;
    std::vector<std::string> lines;
    PtyInstrument source(pty, [&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
        return line == ":SYSTEM:TIME?" ? std::string("+1.234567E+03\r") : std::string();
    });
    EXPECT_EQ(Run({"--port", Port(6), "source", "current", "1000"}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "current -0.0000000010000 A on\n");
    EXPECT_EQ(Run({"--port", Port(6), "source", "check"}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "source answers\n");
    pty.Receive(0);
    std::lock_guard lock(mutex);
    EXPECT_EQ(lines, (std::vector<std::string>{":OUTP OFF", "*RST", ":SOUR:FUNC CURR",
                                                ":CURR:RANGE:AUTO ON", ":SOUR:CURR -0.0000000010000",
                                                ":OUTP ON", ":INIT", ":SYSTEM:TIME?",
                                                ":SYSTEM:TIME?", "*RST"}));
}

TEST_F(CliBenchTest, APortThatCannotBeOpenedIsAConnectionError) {
    EXPECT_EQ(Run({"--port", "7=" + folder.File("no-tty"), "meter", "pressure"}), cli::kExitUsage);
    EXPECT_THAT(err.str(), HasSubstr("Error opening MOXA multi COMM port, base set to COMM 7"));
    EXPECT_THAT(err.str(), HasSubstr(folder.File("no-tty")));
}

TEST_F(CliBenchTest, BadUsage) {
    const std::vector<cli::Args> bad = {
        {"meter"},
        {"meter", "humidity"},
        {"meter", "--port", "x=/dev/null", "pressure"},
        {"meter", "--port", "7", "pressure"},
        {"meter", "pressure", "--port"},
        {"jig", "8", "on"},
        {"jig", "7", "maybe"},
        {"source", "voltage", "2,5"},
        {"source", "current"},
        {"source", "up"},
    };
    for (const auto& args : bad)
        EXPECT_EQ(Run(args), cli::kExitUsage) << args.at(0) << " " << (args.size() > 1 ? args[1] : "");
}

}  // namespace
}  // namespace benchcal::testing
