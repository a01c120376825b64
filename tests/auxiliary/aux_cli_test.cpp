// benchcal-cli calibrate and validate at the auxiliary positions, on the
// virtual bench in process with the jig's instruments: the catalogue's
// procedures reached by position key, the final status and the report.
#include <gtest/gtest.h>

#include <sstream>

#include "aux_bench.h"
#include "support/bench_ports.h"
#include "support/cli_on_bench.h"

namespace benchcal::testing {
namespace {

class AuxCli : public CliOnBench {
protected:
    void Load(const AuxSetup& setup) { Load(BenchChoice::Text(AuxBenchJson(setup))); }
    void Load(const BenchChoice& bench) {
        ASSERT_TRUE(UseBench(bench));
        AnswerFromFile();
        // Factory meters on the jig's ports, set-point factor 2.
        folder.Write("InjdetJigConfig.cfg",
                     "127.0.0.1\r\n2551\r\n 5\r\n1\r\nAnn\r\n 20 \r\n0\r\n 2 \r\n1\r\n 1\r\n>0-00\r\n");
        folder.Write("SerialPorts.cfg", BenchComPortsFile());
    }

    int Run(std::vector<std::string> args, const std::string& answers = "") {
        folder.Write("answers.txt", answers);
        return CliOnBench::Run(args);
    }

    std::string Report(const std::string& serial) { return folder.Path() + "Tested modules/" + serial + ".xls"; }
};

TEST_F(AuxCli, PressureAndTemperaturePositionsRunTheirProcedures) {
    Load({});
    EXPECT_EQ(Run({"calibrate", "aux-pressure-1", "--tasks", "ch1,ch2,ch3,report"}, "ok\nok\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "Finished.\nreport: passed " + Report(kPressureSerial) + "\n");
    EXPECT_NE(err.str().find("Calibrating Pressure @ 250kPa - Act. Ext Pressure.:"), std::string::npos);

    EXPECT_EQ(Run({"validate", "aux-temperature-2"}, "ok\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "Finished.\nreport: passed " + Report(kTemperature2Serial) + "\n");

    EXPECT_EQ(Run({"calibrate", "aux-temperature-1"}), 1);
    EXPECT_NE(err.str().find("has no calibrate procedure"), std::string::npos) << err.str();
    EXPECT_EQ(Run({"calibrate", "aux-pressure-2", "--tasks", "temperature"}), 2);
    EXPECT_NE(err.str().find("unknown task temperature"), std::string::npos) << err.str();
}

TEST_F(AuxCli, TheInterfaceIsValidatedAgainstTheVoltmeter) {
    AuxSetup setup;
    setup.pressureMeter = R"("upper": "voltage")";
    Load(setup);
    EXPECT_EQ(Run({"validate", "aoi"}, "ok\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "Finished.\nreport: passed " + Report(kAoiSerial) + "\n");
    EXPECT_NE(err.str().find("Read out of V Reference: 10V"), std::string::npos) << err.str();
}

// The shipped bench for the interface has the meter set for volts.
TEST_F(AuxCli, TheInterfacesShippedBenchValidatesIt) {
    Load(BenchChoice::File(AOI_BENCH_FILE));
    EXPECT_EQ(Run({"validate", "aoi"}, "ok\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "Finished.\nreport: passed " + Report("US1236070008") + "\n");
}

}  // namespace
}  // namespace benchcal::testing
