// benchcal-cli record against the virtual bench's calibrator on the oven
// meter's port, on the virtual clock: the rows as printed and as kept, the
// variable choice, bad usage and a meter that never answers.
#include "cli/cli.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/borrowed.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace benchcal {
namespace {

using testing::TempFolder;

// The three fields of a printed row.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    // The extra comma makes sure a trailing empty field still gives an entry: "1,25.0," yields
    // "1", "25.0" and "".
    std::istringstream in(line + ",");
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class RecordCliTest : public ::testing::Test {
protected:
    // A fresh bench is built on every call, from JSON when given and the default otherwise. Load
    // errors show up through the EXPECT.
    int Run(cli::Args args, const std::string& benchJson = "") {
        std::vector<std::string> errors;
        bench = benchJson.empty() ? sim::VirtualBench::Default(clock)
                                  : sim::VirtualBench::Load(benchJson, clock, errors);
        EXPECT_TRUE(bench) << (errors.empty() ? "" : errors.front());
        out.str("");
        err.str("");
        cli::Environment env{
            out,
            err,
            folder.Path(),
            [this](double) { return std::make_unique<testing::BorrowedClock>(clock); },
            [](std::string& error) -> std::unique_ptr<Link> {
                error = "no instrument in this test";
                return nullptr;
            },
            [this] { return std::make_unique<sim::SimSerialFactory>(*bench); },
        };
        // Every run gets the temporary folder, COM1 on the pressure meter's link and the record
        // command, so tests pass only the record options.
        args.insert(args.begin(), {"--folder", folder.Path(), "--port", "1=ttyBenchPressure", "record"});
        return cli::Run(args, env);
    }
    // Names are sorted, so a recording's CSV comes before its book of the same name.
    std::vector<std::filesystem::path> Recordings() {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.File("Recording_data")))
            files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        return files;
    }

    TempFolder folder;
    VirtualClock clock;
    std::unique_ptr<sim::VirtualBench> bench;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(RecordCliTest, RowsArePrintedAsTheyComeAndKeptAsTheWindowKeepsThem) {
    const std::string copy = folder.File("copy.csv");
    ASSERT_EQ(Run({"--seconds", "5", "--interval", "500", "--out", copy}), cli::kExitOk) << err.str();
    const auto lines = Lines(out.str());
    // Five seconds at 500 ms gives ten rows at 0, 0.5 … 4.5, plus the title line.
    ASSERT_EQ(lines.size(), 11u) << out.str();
    EXPECT_EQ(lines[0], "Time (sec.),Temp. (C),Press. (kPa)");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = Fields(lines[i]);
        ASSERT_EQ(fields.size(), 3u) << lines[i];
        EXPECT_EQ(std::stod(fields[0]), (i - 1) * 0.5) << lines[i];
        EXPECT_NEAR(std::stod(fields[1]), 25, 0.1) << "the front inlet's liner at rest: " << lines[i];
        EXPECT_NEAR(std::stod(fields[2]), 0, 0.2) << "no gas routed: the meter's zero: " << lines[i];
    }

    const auto files = Recordings();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].extension(), ".csv");
    EXPECT_EQ(files[1].extension(), ".xls");
    std::string kept = folder.Read("Recording_data/" + files[0].string());
    // The kept file ends its lines with a carriage return and line feed, while the printed output
    // uses line feeds only; removing the carriage returns makes the two comparable.
    std::erase(kept, '\r');
    EXPECT_EQ(kept, out.str());
    EXPECT_EQ(folder.Read("copy.csv"), folder.Read("Recording_data/" + files[0].string()));
    EXPECT_NE(err.str().find("saved as " + copy), std::string::npos) << err.str();
}

TEST_F(RecordCliTest, TemperatureAloneLeavesThePressureFieldEmpty) {
    // At the default interval, two seconds give rows at 0 and 1, and the third field stays empty
    // because pressure is not recorded.
    ASSERT_EQ(Run({"--seconds", "2", "--variable", "temperature"}), cli::kExitOk) << err.str();
    const auto lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 3u) << out.str();
    const auto fields = Fields(lines[2]);
    ASSERT_EQ(fields.size(), 3u) << lines[2];
    EXPECT_EQ(fields[0], "1");
    EXPECT_NEAR(std::stod(fields[1]), 25, 0.1);
    EXPECT_EQ(fields[2], "");
}

TEST_F(RecordCliTest, BadUsageIsRefusedBeforeAnythingStarts) {
    // Each case shows the usage text and exits before the recording folder is created.
    const cli::Args cases[] = {
        {},
        {"--seconds", "0"},
        {"--seconds", "5", "--interval", "300"},
        {"--seconds", "5", "--variable", "humidity"},
        {"--seconds", "5", "--speed", "1"},
        {"--seconds"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Run(args), cli::kExitUsage) << (args.empty() ? "" : args.back());
        EXPECT_NE(err.str().find("usage: benchcal-cli record --seconds N"), std::string::npos) << err.str();
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("Recording_data")));
}

TEST_F(RecordCliTest, AMeterThatNeverAnswersFails) {
    // With silentAfter 0 the pressure meter never answers, so nothing but the title line is
    // printed, and the failure names COM1 and the 6 s without a reading.
    const std::string silent = R"({"instruments": {"relayBox": {"link": "ttyBenchRelay"},
        "pressureMeter": {"link": "ttyBenchPressure", "silentAfter": 0}}})";
    EXPECT_EQ(Run({"--seconds", "5"}, silent), cli::kExitFailed);
    EXPECT_EQ(Lines(out.str()).size(), 1u) << "the titles only";
    EXPECT_NE(err.str().find("no reading from the meter on COM1\n"
                             "No reading from the meter for 6 s: it does not answer"),
              std::string::npos)
        << err.str();
}

}  // namespace
}  // namespace benchcal
