// benchcal-cli's oven commands in process against the virtual oven: the
// final status and the report on standard output, progress on the error
// stream, and the exit status the other procedures give.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/text_file.h"
#include "oven_bench.h"
#include "support/cli_on_bench.h"

namespace benchcal::testing {
namespace {

// Fixture that runs the command-line tool in process. The constructor loads a bench whose oven
// heats in 250.5 s and cools in 170.5 s with a noiseless board. It then calls AnswerFromFile; the
// offset test writes answers.txt for it.
class OvenCli : public CliOnBench {
protected:
    OvenCli() {
        EXPECT_TRUE(UseBench(BenchChoice::Text(
            OvenBenchJson(R"("thermal": {"heatingSeconds": 250.5, "coolingSeconds": 170.5}, "board": {"noise": 0})"))));
        AnswerFromFile();
    }

    // Unless meter is false, puts "--port 1=ttyOvenMeter" before the arguments so the oven
    // commands find the meter on port 1. The usage-failure test passes false to leave it out.
    int Run(std::vector<std::string> args, bool meter = true) {
        if (meter)
            args.insert(args.begin(), {"--port", "1=ttyOvenMeter"});
        return CliOnBench::Run(args);
    }

    // The station's results history of a serial number, newest first.
    QJsonArray History(const std::string& serial) {
        // History runs through Run, so the meter port is added here as well. A nonzero exit fails
        // the test, but the array is still parsed from whatever reached standard output.
        EXPECT_EQ(Run({"history", serial, "--format", "json"}), 0) << err.str();
        return QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).array();
    }
};

TEST_F(OvenCli, CalibrateEndsFinishedWithAPassedReport) {
    EXPECT_EQ(Run({"oven", "calibrate", "712101234"}), 0) << err.str();
    const std::string report = folder.Path() + "Tested modules/OvSN-712101234.xls";
    const std::string text = out.str();
    // rfind at position 0 tests a prefix: standard output must begin with the finished line.
    EXPECT_EQ(text.rfind("Finished.  Time for calibration: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nreport: passed " + report + "\n"), std::string::npos) << text;
    // Progress goes to the error stream; "Step: 6 " shows the sixth step was reached, matching the
    // six oven points checked in the history below.
    EXPECT_NE(err.str().find("Step: 6 "), std::string::npos);

    const QJsonArray entries = History("712101234");
    ASSERT_EQ(entries.size(), 1) << out.str();
    const QJsonObject entry = entries[0].toObject();
    EXPECT_EQ(entry["procedure"].toString(), "oven calibration");
    EXPECT_EQ(entry["verdict"].toString(), "passed");
    EXPECT_EQ(entry["figures"].toObject()["points"].toObject()["oven"].toArray().size(), 6);
}

TEST_F(OvenCli, CalibrateWithoutTheMeterPortIsAUsageFailure) {
    // Exit status 2 is the usage failure, and nothing at all is printed to standard output.
    EXPECT_EQ(Run({"oven", "calibrate", "712101234"}, false), 2);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(OvenCli, OffsetTakesTheTypedTemperatureAndReading) {
    // The answers are the typed temperature 70 and the reading 69.8. The offset is 69.8 - 70 =
    // -0.2, printed without its leading zero as "-.2".
    folder.Write("answers.txt", "value 70\nvalue 69.8\n");
    EXPECT_EQ(Run({"oven", "offset"}), 0) << err.str();
    EXPECT_EQ(out.str(), "Finished.\n");
    EXPECT_NE(err.str().find("T Offset value = -.2 "), std::string::npos) << err.str();
}

TEST_F(OvenCli, PerformanceAppendsTheRecordAndSaysWhere) {
    const std::string database = folder.File("results.dbf");
    EXPECT_EQ(Run({"oven", "performance", "712009999", "--database", database}), 0) << err.str();
    EXPECT_EQ(out.str(), "Finished.\nreport: passed " + folder.Path() + "Tested modules/GcSN-712009999.xls\nrecord: " +
                             database + "\n");
    const auto lines = ReadLines(database);
    ASSERT_TRUE(lines);
    // One record in the database file is 31 lines, and its first line is the serial number.
    EXPECT_EQ(lines->size(), 31u);
    EXPECT_EQ(lines->front(), "712009999");

    // The evaluation is in the station's results history as well.
    const QJsonArray entries = History("712009999");
    ASSERT_EQ(entries.size(), 1) << out.str();
    const QJsonObject entry = entries[0].toObject();
    EXPECT_EQ(entry["position"].toString(), "Oven");
    EXPECT_EQ(entry["procedure"].toString(), "oven performance");
    EXPECT_EQ(entry["verdict"].toString(), "passed");
    EXPECT_GT(entry["figures"].toObject()["oven"].toObject()["HeatingTime"].toDouble(), 0);
}

TEST_F(OvenCli, UnknownUseIsAUsageError) {
    // Both an unknown use and calibrate without its serial number exit with the usage status 2.
    EXPECT_EQ(Run({"oven", "bake"}), 2);
    EXPECT_EQ(Run({"oven", "calibrate"}), 2);
}

}  // namespace
}  // namespace benchcal::testing
