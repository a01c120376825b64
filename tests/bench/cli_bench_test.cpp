// The bench commands of benchcal-cli, in process: against the virtual
// bench's instruments on the virtual clock, and once against an instrument
// on a pseudo-terminal through the real serial ports.
#include "cli/cli.h"
#include "pty_pair.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/bench_ports.h"
#include "support/borrowed.h"
#include "support/test_session.h"

#include <gmock/gmock.h>

#include <sstream>

namespace benchcal::testing {
namespace {

using ::testing::HasSubstr;

// The bench's ports, keeping every line the program writes to them.
class RecordingPorts : public SerialChannelFactory {
public:
    RecordingPorts(sim::VirtualBench& bench, std::string& written) : inner_(bench), written_(written) {}
    // Every channel the factory makes is wrapped, so writes on all ports land in one shared
    // string, in the order they were made.
    std::unique_ptr<SerialChannel> Make() override {
        return std::make_unique<Recording>(inner_.Make(), written_);
    }

private:
    class Recording : public SerialChannel {
    public:
        Recording(std::unique_ptr<SerialChannel> inner, std::string& written)
            : inner_(std::move(inner)), written_(written) {}
        bool Open(const std::string& device, const SerialSettings& settings, std::string& error) override {
            return inner_->Open(device, settings, error);
        }
        void Close() override { inner_->Close(); }
        bool IsOpen() const override { return inner_->IsOpen(); }
        std::string ReadAll() override { return inner_->ReadAll(); }
        bool Write(std::string_view bytes) override {
            // The bytes are recorded before forwarding, so a write that fails is still logged.
            written_.append(bytes);
            return inner_->Write(bytes);
        }

    private:
        std::unique_ptr<SerialChannel> inner_;
        std::string& written_;
    };

    sim::SimSerialFactory inner_;
    std::string& written_;
};

// Splits on '\r' only, because the instrument commands end with a carriage return. A final piece
// without '\r' is still kept, but no empty line follows a trailing '\r'.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line, '\r');)
        lines.push_back(line);
    return lines;
}

class CliBenchTest : public ::testing::Test {
protected:
    CliBenchTest() {
        std::vector<std::string> errors;
        // The load errors are not checked here. Each test instead asserts that bench is non-null
        // before using it.
        bench = sim::VirtualBench::Load(
            R"({"name": "cli bench", )" + BenchInstruments(R"("temperature": 23.45)") + "}", clock, errors);
    }

    // Each call clears out and err. The clock factory ignores its scale and lends the virtual
    // clock, and the link factory always fails. written is not cleared, so it accumulates across
    // calls.
    int Run(cli::Args args) {
        out.str("");
        err.str("");
        cli::Environment env{
            out,
            err,
            folder.Path(),
            [this](double) { return std::make_unique<BorrowedClock>(clock); },
            [](std::string& error) -> std::unique_ptr<Link> {
                error = "no instrument in this test";
                return nullptr;
            },
            [this] { return std::make_unique<RecordingPorts>(*bench, written); },
        };
        // --folder is always inserted first, so each command runs against the test's temporary
        // folder.
        args.insert(args.begin(), {"--folder", folder.Path()});
        return cli::Run(args, env);
    }

    TempFolder folder;
    VirtualClock clock;
    std::unique_ptr<sim::VirtualBench> bench;
    std::string written;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(CliBenchTest, MeterPrintsTheReadingFromThePortGiven) {
    ASSERT_TRUE(bench);
    EXPECT_EQ(Run({"--port", "7=ttyBenchPressure", "meter", "pressure"}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "0 kPa\n");
    EXPECT_EQ(Run({"--port", "7=ttyBenchPressure", "meter", "temperature"}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "23.45 C\n");
    // The pressure/temperature meter's reply has no 'V' tag, so a voltage reading fails with that
    // message.
    EXPECT_EQ(Run({"--port", "7=ttyBenchPressure", "meter", "voltage"}), cli::kExitFailed);
    EXPECT_THAT(err.str(), HasSubstr("The returned value is missing the Voltage tag 'V'\n"));
    EXPECT_EQ(Run({"--port", "7=ttyBenchFlow", "meter", "pressure"}), cli::kExitFailed)
        << "the flow meter on the port named never answers a calibrator's question";
}

TEST_F(CliBenchTest, JigKeepsTheOtherOutputsTheBoxReports) {
    ASSERT_TRUE(bench);
    ASSERT_EQ(Run({"--port", "5=ttyBenchRelay", "jig", "0", "on"}), cli::kExitOk) << err.str();
    // The box keeps output 0 when output 7 is switched on. The reported state becomes 0x81 (bits 0
    // and 7), and after 0 is switched off it becomes 0x80.
    EXPECT_EQ(Run({"--port", "5=ttyBenchRelay", "jig", "7", "on"}), cli::kExitOk) << err.str();
    EXPECT_THAT(out.str(), ::testing::StartsWith("81\n0 on\n"));
    EXPECT_EQ(Run({"--port", "5=ttyBenchRelay", "jig", "show"}), cli::kExitOk) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("7 on\n"));
    EXPECT_EQ(Run({"--port", "5=ttyBenchRelay", "jig", "0", "off"}), cli::kExitOk) << err.str();
    EXPECT_THAT(out.str(), ::testing::StartsWith("80\n"));
    EXPECT_EQ(bench->GetBench().JigOutputs(), 0x80);
}

TEST_F(CliBenchTest, SourceSendsTheSettingAndSwitchesOn) {
    ASSERT_TRUE(bench);
    // A setting of 1000 is printed and sent as -0.0000000010000 A.
    EXPECT_EQ(Run({"--port", "6=ttyBenchSource", "source", "current", "1000"}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "current -0.0000000010000 A on\n");
    EXPECT_EQ(Run({"--port", "6=ttyBenchSource", "source", "check"}), cli::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "source answers\n");
    // Both runs' lines appear in order, because written persists between Run calls.
    EXPECT_EQ(Lines(written), (std::vector<std::string>{":OUTP OFF", "*RST", ":SOUR:FUNC CURR",
                                                         ":CURR:RANGE:AUTO ON", ":SOUR:CURR -0.0000000010000",
                                                         ":OUTP ON", ":INIT", ":SYSTEM:TIME?",
                                                         ":SYSTEM:TIME?", "*RST"}));
}

TEST_F(CliBenchTest, APortThatCannotBeOpenedIsAConnectionError) {
    // A port that cannot be opened exits with kExitUsage, and the error names both COM 7 and the
    // path given.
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
    // Every malformed command line must be rejected with kExitUsage.
    for (const auto& args : bad)
        EXPECT_EQ(Run(args), cli::kExitUsage) << args.at(0) << " " << (args.size() > 1 ? args[1] : "");
}

// The real serial ports and the real clock, against a meter on a
// pseudo-terminal.
TEST(CliBenchOnATerminal, MeterReadsThePort) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    PtyInstrument meter(pty, PclAnswering("101.325,KPA,23.45,CEL,0.000,KPA  \r"));
    TempFolder folder;
    std::ostringstream out;
    std::ostringstream err;
    // Only four members are set. With no ports factory given, the command opens real serial ports,
    // and RealClock runs on the real clock at the given scale.
    cli::Environment env{
        out,
        err,
        folder.Path(),
        [](double scale) { return std::make_unique<RealClock>(scale); },
        [](std::string& error) -> std::unique_ptr<Link> {
            error = "no instrument in this test";
            return nullptr;
        },
    };
    EXPECT_EQ(cli::Run({"--folder", folder.Path(), "--port", "7=" + pty.Slave(), "meter", "pressure"}, env),
              cli::kExitOk)
        << err.str();
    // The reply's first field, 101.325 with the KPA unit, is what the meter pressure command
    // prints.
    EXPECT_EQ(out.str(), "101.325 kPa\n");
}

}  // namespace
}  // namespace benchcal::testing
