// benchcal-cli calibrate and validate on the virtual bench in process, in
// field mode: the references come from the answers file, progress goes to
// the error stream, the final status and the report to standard output.
#include <gtest/gtest.h>

#include "support/cli_on_bench.h"
#include "support/file_size_limit.h"

#include <filesystem>

namespace benchcal::testing {
namespace {

// An SSL in the back position with the unit's own gas lines; no jig.
constexpr char kFieldBench[] = R"({"name": "field", "seed": 7,
  "jig": {"connectedInlet": "front inlet"},
  "modules": [{"position": "front inlet", "kind": "SSL", "serial": "US1230010009"},
              {"position": "back inlet", "kind": "SSL", "serial": "US1230010001"}]})";

class ProcedureCli : public CliOnBench {
protected:
    ProcedureCli() {
        EXPECT_TRUE(UseBench(BenchChoice::Text(kFieldBench)));
        AnswerFromFile();
        // Factory meters off, set-point factor 2.
        folder.Write("InjdetJigConfig.cfg", "127.0.0.1\r\n2551\r\n 5\r\n0\r\nAnn\r\n 20 \r\n0\r\n 2 \r\n1\r\n 1\r\n>0-00\r\n");
    }

    // What the runs of a test print adds up until the test empties it.
    int Run(const std::vector<std::string>& args) { return cli::Run(CommandLine(args), env); }

    void Answers(const std::vector<std::vector<double>>& readings) {
        std::string text = "ok\n";
        for (const auto& values : readings)
            for (double v : values)
                text += "value " + std::to_string(v) + "\n";
        folder.Write("answers.txt", text);
    }
};

TEST_F(ProcedureCli, CalibrateTypedReferencesEndsFinishedWithAPassedReport) {
    Answers({{10, 50, 100, 150, 200, 250},
             {20, 100, 200, 300, 400, 500},
             {10, 20, 50, 100, 150, 200, 300},
             {2, 3, 5, 8, 10}});
    EXPECT_EQ(Run({"calibrate", "back-inlet", "--tasks", "ch1,report"}), 0) << err.str();
    const std::string report = folder.Path() + "Tested modules/US1230010001.xls";
    EXPECT_EQ(out.str(), "Finished.\nreport: passed " + report + "\n");
    EXPECT_NE(err.str().find("Calibrating Pressure @ 250kPa - Act. SSL Press.:"), std::string::npos);
    // The run's statuses with their times, beside the report.
    const std::string log = folder.Read("Tested modules/US1230010001.log");
    EXPECT_NE(log.find(" Calibrating Pressure @ 250kPa - Act. SSL Press.:"), std::string::npos) << log;
    EXPECT_EQ(log.substr(2, 4), ":00:") << "each line starts with its time of day";
    // Where the files went, in the order they were saved.
    const auto table = log.find(" Calibration table saved as " + folder.Path() +
                                "Tested modules - Calibration tables/US1230010001.xls");
    const auto saved = log.find(" Report saved as " + report);
    EXPECT_NE(table, std::string::npos) << log;
    EXPECT_NE(saved, std::string::npos) << log;
    EXPECT_LT(table, saved);
    EXPECT_NE(err.str().find("procedure time: "), std::string::npos);
}

TEST_F(ProcedureCli, AStopShowsTheStepsTextAndExitsWithOne) {
    // The operator cancels the preparation message.
    folder.Write("answers.txt", "cancel\n");
    EXPECT_EQ(Run({"calibrate", "back-inlet", "--tasks", "ch1"}), 1);
    EXPECT_EQ(out.str(), "Cancell pressed by the user.\n");
}

TEST_F(ProcedureCli, TasksTheKindDoesNotOfferAreRefused) {
    EXPECT_EQ(Run({"calibrate", "back-inlet", "--tasks", "ch4"}), 2);
    EXPECT_NE(err.str().find("this module kind has no task ch4"), std::string::npos);
    EXPECT_EQ(Run({"calibrate", "back-inlet", "--tasks", "zero"}), 2);
    EXPECT_EQ(Run({"validate", "middle-inlet"}), 2);
    EXPECT_EQ(out.str(), "");
}

// A report that cannot be saved is a failed run: no "report:" line, the
// reason on the error stream, and the earlier report of the module intact.
TEST_F(ProcedureCli, AReportThatCannotBeSavedFailsTheRunAndKeepsTheOldOne) {
    const std::vector<std::vector<double>> linearity{{20, 100, 200, 300, 400, 500},
                                                     {10, 20, 50, 100, 150, 200, 300},
                                                     {2, 3, 5, 8, 10}};
    std::filesystem::create_directories(folder.File("Tested modules"));
    folder.Write("Tested modules/US1230010001.xls", "the report of last week");
    Answers(linearity);
    {
        FileSizeLimit full(64);
        EXPECT_EQ(Run({"validate", "back-inj"}), 1) << err.str();
    }
    EXPECT_EQ(out.str(), "Unable to write Report excel file: US1230010001.xls\n");
    EXPECT_EQ(folder.Read("Tested modules/US1230010001.xls"), "the report of last week");

    // A folder that cannot be made says why.
    std::filesystem::remove_all(folder.File("Tested modules"));
    folder.Write("Tested modules", "a file where the folder belongs");
    out.str("");
    err.str("");
    Answers(linearity);
    EXPECT_EQ(Run({"validate", "back-inlet"}), 1);
    EXPECT_EQ(out.str(), "Unable to write Report excel file: US1230010001.xls\n");
    EXPECT_NE(err.str().find("Not a directory"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace benchcal::testing
