// benchcal-cli scan and serial against the virtual bench.
#include <gtest/gtest.h>

#include "bench_session.h"
#include "support/cli_on_bench.h"

namespace benchcal {
namespace {

using testing::BenchWith;

// An empty string loads the default bench; any other text is handed over as the bench's JSON.
struct ModulesCli : testing::CliOnBench {
    void Use(const std::string& json) {
        ASSERT_TRUE(UseBench(json.empty() ? testing::BenchChoice::Default() : testing::BenchChoice::Text(json)));
    }
};

TEST_F(ModulesCli, ScanPrintsEveryPosition) {
    Use("");
    ASSERT_EQ(Run({"scan"}), cli::kExitOk) << err.str();
    // Positions come out in a fixed order, one tab-separated line each of position, kind and
    // serial; an empty slot shows '- Empty -' with nothing after the last tab.
    EXPECT_EQ(out.str(),
              "Front Det\tFID\tUS1232030003\n"
              "Back Det\tECD\tUS1233040004\n"
              "Front Inj\tSSL\tUS1230010001\n"
              "Back Inj\tPTV\tUS1231020002\n"
              "Aux Pressure (1)\tAux Pressure\tUS1234050005\n"
              "Aux Pressure (2)\tAux Pressure\tUS1234050006\n"
              "Aux Temperature (1)\tAux Temperature\tUS1235060007\n"
              "Aux Temperature (2)\t- Empty -\t\n"
              "AOI\tAOI\tUS1236070008\n");
}

TEST_F(ModulesCli, ScanAsksForAMissingSerialNumberFromTheAnswersFile) {
    Use(BenchWith({{"back detector", "FPD", ""}, {"front inlet", "PTV", ""}}));
    // The back detector's prompt is cancelled, so its serial stays empty, while the front inlet's
    // gets a value that the scan then prints.
    folder.Write("answers.txt", "# back detector\ncancel\n# front inlet\nvalue 712301234\n");
    ASSERT_EQ(Run({"--answers", folder.File("answers.txt"), "scan"}), cli::kExitOk) << err.str();
    EXPECT_NE(out.str().find("Front Det\t- Empty -\t\nBack Det\tFPD\t\nFront Inj\tPTV\t712301234\n"
                             "Back Inj\t- Empty -\t\n"),
              std::string::npos)
        << out.str();
    // With --yes nothing is typed in: the serial number stays empty.
    Use(BenchWith({{"back detector", "FPD", ""}}));
    ASSERT_EQ(Run({"--yes", "scan"}), cli::kExitOk) << err.str();
    EXPECT_NE(out.str().find("Back Det\tFPD\t\n"), std::string::npos) << out.str();
}

TEST_F(ModulesCli, SerialChecksTheFamilyPatternAndWrites) {
    Use("");
    ASSERT_EQ(Run({"serial", "auxp2", "712511234"}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "Aux Pressure (2)\tAux Pressure\t712511234\n");
    // Leading and trailing spaces are trimmed before the number is written, as the printed line
    // shows.
    ASSERT_EQ(Run({"serial", "back-inj", " 712301299 "}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "Back Inj\tPTV\t712301299\n");
    // A fresh scan reads the number back from the module, so the write reached it.
    ASSERT_EQ(Run({"scan"}), cli::kExitOk);
    EXPECT_NE(out.str().find("Aux Pressure (2)\tAux Pressure\t712511234\n"), std::string::npos);

    // A fourth digit of 3 fits the inlet pattern, not the detector's, so this is a usage error
    // with the detector's message.
    EXPECT_EQ(Run({"serial", "front-det", "712301234"}), cli::kExitUsage);
    EXPECT_EQ(err.str(), "Sorry the valid Serial number must be like '7xx4xxxxxx' and always starts with '7'\n");
    // An unknown position name and a missing number are usage errors too.
    EXPECT_EQ(Run({"serial", "left", "712401234"}), cli::kExitUsage);
    EXPECT_EQ(Run({"serial", "front-det"}), cli::kExitUsage);
    // Text that would reach a terminal or a file name is refused before the module sees it.
    EXPECT_EQ(Run({"serial", "front-inlet", "7ab3/../../x"}), cli::kExitUsage);
    EXPECT_EQ(Run({"serial", "front-inlet", "\x1b]0;x\x07" "712301234"}), cli::kExitUsage);
    // Three hundred characters are refused on length, with the length message rather than the
    // pattern one.
    EXPECT_EQ(Run({"serial", "front-inlet", std::string(300, '7')}), cli::kExitUsage);
    EXPECT_EQ(err.str(), "The serial number is too long: it may have at most 12 characters.\n");
    ASSERT_EQ(Run({"serial", "front-inlet", "712301277"}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "Front Inj\tSSL\t712301277\n");
    // Nothing answers there.
    EXPECT_EQ(Run({"serial", "auxt2", "712501234"}), cli::kExitFailed);
    EXPECT_EQ(err.str(), "no module answers at Aux Temperature (2)\n");
}

TEST_F(ModulesCli, ScanEscapesControlCharactersAModuleReports) {
    // The JSON escape puts a real escape character into the serial the module reports.
    Use(BenchWith({{"front inlet", "SSL", "7123\\u001b[2J01"}}));
    ASSERT_EQ(Run({"scan"}), cli::kExitOk) << err.str();
    // The scan prints that character as the four visible characters \x1B, so it never reaches the
    // terminal raw.
    EXPECT_NE(out.str().find("Front Inj\tSSL\t7123\\x1B[2J01\n"), std::string::npos) << out.str();
}

// A detector read once: a line per quantity of its kind, in the order its
// window shows them.
TEST_F(ModulesCli, DetectorReadsEveryQuantityOfItsKind) {
    Use("");
    ASSERT_EQ(Run({"detector", "front-detector"}), cli::kExitOk) << err.str();
    std::vector<std::string> quantities;
    std::istringstream lines(out.str());
    // Each line's first tab-separated field is the quantity name.
    for (std::string line; std::getline(lines, line);)
        quantities.push_back(line.substr(0, line.find('\t')));
    EXPECT_EQ(quantities, (std::vector<std::string>{"Heater", "Manifold", "Hydrogen", "Air", "Make-up N2", "Signal",
                                                    "Frequency"}));
    EXPECT_NE(out.str().find("Heater\t39.99\toff\t"), std::string::npos) << out.str();
    // Unlike the program's window texts, the command line writes the unit in UTF-8, two bytes for
    // the sign.
    EXPECT_NE(out.str().find("\t\xC2\xBA" "C\n"), std::string::npos) << "the unit in UTF-8";
    // The identification goes to stderr, leaving stdout to the quantity lines parsed above.
    EXPECT_NE(err.str().find("FID US1232030003"), std::string::npos);

    ASSERT_EQ(Run({"detector", "back-det"}), cli::kExitOk) << err.str();
    EXPECT_NE(out.str().find("Make-up N2\t"), std::string::npos);
    // Columns with no value print '-'.
    EXPECT_NE(out.str().find("Reference current\t-\t-\t0.5\tnA"), std::string::npos) << out.str();

    // An inlet position is refused by the detector command, as is a missing position.
    EXPECT_EQ(Run({"detector", "front-inlet"}), cli::kExitUsage);
    EXPECT_EQ(Run({"detector"}), cli::kExitUsage);
}

}  // namespace
}  // namespace benchcal
