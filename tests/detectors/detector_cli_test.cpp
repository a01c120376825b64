// benchcal-cli calibrate, validate and offset of a detector position on the
// virtual bench in process, with the jig's serial instruments: the final
// status and the report on standard output, the exit status as for the
// inlets.
#include <gtest/gtest.h>

#include "support/bench_ports.h"
#include "support/cli_on_bench.h"

namespace benchcal::testing {
namespace {

class DetectorCli : public CliOnBench {
protected:
    DetectorCli() {
        // The built-in bench: an FID in front, an ECD behind.
        EXPECT_TRUE(UseBench(BenchChoice::Default()));
        options = {"--instrument", kInstrument, "--yes"};
        // Factory meters on, no helium for the detector gases, set-point factor 2.
        folder.Write("InjdetJigConfig.cfg",
                     "127.0.0.1\r\n2551\r\n 5\r\n1\r\nAnn\r\n 20 \r\n0\r\n 2 \r\n1\r\n 1\r\n>0-00\r\n");
        folder.Write("SerialPorts.cfg", BenchComPortsFile());
    }
};

TEST_F(DetectorCli, CalibrateEveryTaskThenValidateTheFrontFid) {
    const std::string report = folder.Path() + "Tested modules/US1232030003.xls";
    EXPECT_EQ(Run({"calibrate", "front-detector"}), 0) << err.str();
    EXPECT_EQ(out.str(), "Finished.\nreport: passed " + report + "\n");
    EXPECT_NE(err.str().find("FID signal frequency:"), std::string::npos);
    EXPECT_NE(err.str().find("Calibrating Hydrogen Flow @ 2ml/min - Act. H2 Flow:"), std::string::npos);
    EXPECT_EQ(Run({"validate", "front-det"}), 0) << err.str();
    EXPECT_EQ(out.str(), "Finished.\nreport: passed " + report + "\n");
}

TEST_F(DetectorCli, OneTaskAloneAndItsFailure) {
    EXPECT_EQ(Run({"calibrate", "front-detector", "--tasks", "temperature"}), 0) << err.str();
    EXPECT_EQ(out.str(), "Finished.\n");
    EXPECT_EQ(Run({"offset", "front-detector"}), 1) << "no typed reference: the entry is cancelled";
    EXPECT_EQ(out.str(), "Cancelled by the user\n");
}

// The ECD's make-up channel sits in the third box, its cell in the A/D box.
TEST_F(DetectorCli, CalibrateEveryTaskThenValidateTheBackEcd) {
    const std::string report = folder.Path() + "Tested modules/US1233040004.xls";
    EXPECT_EQ(Run({"calibrate", "back-detector"}), 0) << err.str();
    EXPECT_EQ(out.str(), "Finished.\nreport: passed " + report + "\n");
    EXPECT_NE(err.str().find("Calibrating Make-Up (N2) Flow @"), std::string::npos);
    EXPECT_NE(err.str().find("Waiting Cell frequency to be in range (1500-4000 ):"), std::string::npos);
    EXPECT_EQ(Run({"validate", "back-detector"}), 0) << err.str();
    EXPECT_EQ(out.str(), "Finished.\nreport: passed " + report + "\n");
}

TEST_F(DetectorCli, WhatTheKindDoesNotOfferIsRefused) {
    EXPECT_EQ(Run({"calibrate", "front-detector", "--tasks", "ch4"}), 2);
    EXPECT_NE(err.str().find("unknown task ch4"), std::string::npos) << err.str();
    EXPECT_EQ(Run({"calibrate", "back-detector", "--tasks", "ch1"}), 2);
    EXPECT_NE(err.str().find("this module kind has no task ch1"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace benchcal::testing
