// Detector modules on the jig: the gas lines and the flow meter, the
// calibrations each upload makes real (gas tables, the A/D polynomial, the
// heater offset), the signal chain from the current source to the level, the
// ECD cell and its own calibrations, and the detector faults.
#include "sim_fixture.h"

#include <optional>

namespace benchcal::sim::testing {
namespace {

// Pastes the caller's text into a bench description with seed 5 and three fixed instruments: the
// relay box, the source and an ADM2000 flow meter on the links "relay", "source" and "adm".
// Nothing here checks the JSON. So modules must be a comma-separated run of objects without the
// brackets, and faults and jig must each be one whole object.
std::string JigBench(const std::string& modules, const std::string& faults = "{}", const std::string& jig = "{}") {
    return R"({"seed": 5, "modules": [)" + modules + R"(], "jig": )" + jig + R"(, "faults": )" + faults + R"(,
        "instruments": {"relayBox": {"link": "relay"}, "source": {"link": "source"},
                        "flowMeter": {"link": "adm", "model": "ADM2000"}}})";
}

// One byte in the "~hh" notation that every frame string in this file is built from, as with the
// "~23" that opens each frame.
std::string Hex(int byte) { return "~" + TwoDigits(byte); }

// Fixture for the detector tests. Each test first calls Start, StartDefault or StartFile; each of
// these loads a bench and then runs Ports, so the three channels exist before any Jig, Current or
// Tx. Write and Read build module frames for one address, group and type.
class Detectors : public BenchFixture {
protected:
    void Start(const std::string& json) {
        Use(json);
        Ports();
    }
    void StartDefault() {
        UseDefault();
        Ports();
    }
    void StartFile(const std::string& path) {
        std::vector<std::string> errors;
        // On a failed load the assertion leaves this helper, with the first loader error as its
        // message, before Connect and Ports run.
        bench = VirtualBench::LoadFile(path, clock, errors);
        ASSERT_TRUE(bench) << (errors.empty() ? "" : errors.front());
        Connect(2551);
        Ports();
    }
    // MakeSerial has to come first. Each port is then opened on whatever link the loaded bench
    // gives its role, so bench files with other link names work the same way.
    void Ports() {
        MakeSerial();
        const auto link = [&](InstrumentRole role) { return bench->GetBench().Instrument(role)->link; };
        relay = Port(link(InstrumentRole::RelayBox), 19200);
        source = Port(link(InstrumentRole::Source));
        adm = Port(link(InstrumentRole::FlowMeter));
    }

    void Jig(std::initializer_list<int> on) {
        // Each listed output sets its own bit: {2, 5, 7} gives 4 + 32 + 128 = 164, sent after
        // "!002" as two characters. Outputs therefore run from 0 to 7.
        int bits = 0;
        for (int n : on)
            bits |= 1 << n;
        relay->Write("!002" + TwoDigits(bits) + "\r");
    }
    void SourceLines(std::initializer_list<std::string> lines) {
        for (const auto& line : lines)
            source->Write(line + "\r");
    }
    // As the program sets a current: output off (which resets), the
    // function, the sunk current, output on.
    void Current(double pA) {
        char amperes[32];
        // The source sinks the current, hence the minus sign. With 13 decimals in amperes the
        // smallest step is 0.1 pA, so 100 pA is written as -0.0000000001000.
        std::snprintf(amperes, sizeof amperes, "%.13f", -pA * 1e-12);
        SourceLines({":OUTP OFF", "*RST", ":SOUR:FUNC CURR", ":CURR:RANGE:AUTO ON",
                     std::string(":SOUR:CURR ") + amperes, ":OUTP ON", ":INIT"});
    }
    void Voltage(double volts) {
        char text[32];
        // Zero-padded to 16 characters: 1 V becomes 01.0000000000000 and 10 V becomes
        // 10.0000000000000. Unlike Current, no auto-range command is sent.
        std::snprintf(text, sizeof text, "%016.13f", volts);
        SourceLines({":OUTP OFF", "*RST", ":SOUR:FUNC VOLT", std::string(":SOUR:VOLT ") + text, ":OUTP ON", ":INIT"});
    }

    // "~23~aa~ll~gg~tt" with data of the given width and a fresh checksum.
    void Write(int address, int group, int type, long value, int bytes) {
        // The length byte counts group, type and data. The air set-point 10000 at address 0x02,
        // for example, goes as ~23~02~04~28~02 followed by its two bytes. A frame with no reply
        // fails the test and shows the frame.
        const std::string frame = "~23" + Hex(address) + Hex(2 + bytes) + Hex(group) + Hex(type) + Digits(value, bytes);
        ASSERT_TRUE(Tx(frame + "~ck").present) << frame;
    }
    std::string Read(int address, int group, int type) {
        // A read carries length ~02, group and type only, and returns the reply's data text as it
        // comes.
        return Tx("~23" + Hex(address) + "~02" + Hex(group) + Hex(type) + "~ck").data;
    }
    // These fields hold hundredths, so 10000 reads as 100.00. Celsius takes kelvin hundredths:
    // 42315 gives 423.15 - 273.15 = 150 °C.
    double Hundredths(int address, int group, int type) { return Number(Read(address, group, type)) / 100.0; }
    double Celsius(int address, int group, int type) { return Hundredths(address, group, type) - 273.15; }
    // Converter frequency in Hz, with the kind's count per Hz.
    double Frequency(int address, int type, double perHz) { return Number(Read(address, 0x38, type)) / perHz; }
    // The level is type 0x0B of group 0x38, converted by Single.
    double Level(int address) { return Single(Read(address, 0x38, 0x0B)); }
    // Takes ten readings 500 ms of bench time apart, so each mean spans five seconds.
    // MeanFrequency does the same with type 0x19 at one count per Hz.
    double MeanLevel(int address) {
        double sum = 0;
        for (int i = 0; i < 10; ++i) {
            sum += Level(address);
            clock.Idle(500);
        }
        return sum / 10;
    }
    double MeanFrequency(int address) {
        double sum = 0;
        for (int i = 0; i < 10; ++i) {
            sum += Frequency(address, 0x19, 1.0);
            clock.Idle(500);
        }
        return sum / 10;
    }
    void UploadTable(int address, int group, const std::vector<long>& entries) {
        // Sends the 256 entries as 16 blocks of 16, two bytes each, so entries must hold at least
        // 256 values. The length byte ~23 is 35 = group + type + block index + 32 data bytes, and
        // type 0x18 carries each block.
        for (int block = 0; block < 16; ++block) {
            std::string data = Hex(block);
            for (int i = 0; i < 16; ++i)
                data += Digits(entries[block * 16 + i], 2);
            ASSERT_TRUE(Tx("~23" + Hex(address) + "~23" + Hex(group) + "~18" + data + "~ck").present);
        }
    }
    // Addressing a detector puts it on the jig's lines and the source.
    void OnJig(int address) { Read(address, 0x10, 0x01); }
    std::optional<double> TrueHeater(int address) {
        // Runs Update first so the observation reflects the time the clock has idled. The value is
        // the heater temperature as the simulation holds it, which the offset tests compare with
        // what the module reports.
        bench->GetBench().Update();
        return bench->GetBench().ModuleAt(static_cast<std::uint8_t>(address))->Observe().heaterTemperature;
    }

    // The three serial channels that Ports opens: relay box, source and flow meter.
    std::unique_ptr<SerialChannel> relay, source, adm;
};

TEST_F(Detectors, GasNeedsItsInletValveAnOpenOutletAndMeetsTheMeterOnlyOffTheExhaust) {
    // Air noise is off and a 0.4 ml/min air leak is set, so both readings can be checked within
    // 0.05.
    Start(JigBench(R"({"position": "front detector", "kind": "FID",
                      "channels": {"air": {"noise": 0}}, "leaks": {"air": 0.4}})"));
    Write(0x02, 0x28, 0x02, 10000, 2);  // air 100 ml/min
    // Type 0x04 set to 1 switches the air channel on; the last block sets it to 0.
    Write(0x02, 0x28, 0x04, 1, 1);
    // One relay pattern, with the air flow the module reports (type 0x07) and the one the meter
    // sees.
    struct Step {
        std::initializer_list<int> outputs;
        double module, meter;
        const char* what;
    };
    // By these expectations, output 2 lets air in, 5 opens the outlet, 6 sends the gas to the
    // meter and 7 to the exhaust. The exhaust wins when 6 and 7 are both on.
    const Step steps[] = {
        {{2, 7}, 0.0, 0.0, "the outlet valve shut"},
        {{5, 7}, 0.0, 0.0, "no air in"},
        {{2, 5, 7}, 100.0, 0.0, "to the exhaust"},
        {{2, 5, 6, 7}, 100.0, 0.0, "the exhaust takes it, not the meter"},
        {{2, 5, 6}, 100.0, 100.0, "through the flow meter"},
        {{1, 3, 5, 6}, 0.0, 0.0, "hydrogen and make-up in, not air"},
    };
    for (const auto& step : steps) {
        Jig(step.outputs);
        // Ten seconds let each route settle before both readings are taken.
        clock.Idle(10000);
        EXPECT_NEAR(Hundredths(0x02, 0x28, 0x07), step.module, 0.05) << step.what;
        EXPECT_NEAR(MeterFlow(*adm), step.meter, 0.05) << step.what;
    }
    // With air routed to the meter and the channel switched off, the meter sees only the bench's
    // 0.4 leak.
    Jig({2, 5, 6});
    Write(0x02, 0x28, 0x04, 0, 1);
    clock.Idle(10000);
    EXPECT_NEAR(MeterFlow(*adm), 0.4, 0.02) << "the closed proportional valve leaks";
}

TEST_F(Detectors, TheJigServesTheModuleWorkedOn) {
    // The inlet at 0x20, the FID at 0x02 and the NPD at 0x06 share one jig. Writing to or reading
    // from a module moves the jig to it, and the checks below follow that step by step.
    Start(JigBench(R"({"position": "front inlet", "kind": "SSL", "channels": {"split": {"noise": 0}}},
                      {"position": "front detector", "kind": "FID", "channels": {"air": {"noise": 0}}},
                      {"position": "front detector", "kind": "NPD"})"));
    Jig({0, 2, 5, 6});  // carrier and air in, split and detector out, to the meter
    // Sets carrier pressure to 300.00 in three bytes and switches it on, so the split channel has
    // gas to pass.
    Write(0x20, 0x20, 0x02, 30000, 3);
    Write(0x20, 0x20, 0x04, 1, 1);
    Write(0x20, 0x28, 0x02, 5000, 3);  // split 50 ml/min
    Write(0x20, 0x28, 0x04, 1, 1);
    clock.Idle(20000);
    EXPECT_NEAR(MeterFlow(*adm), 50.0, 0.5) << "the inlet worked on";

    // The first frame to the FID takes the jig from the inlet, so the meter now shows the air
    // flow.
    Write(0x02, 0x28, 0x02, 20000, 2);  // FID air 200 ml/min
    Write(0x02, 0x28, 0x04, 1, 1);
    clock.Idle(10000);
    EXPECT_NEAR(MeterFlow(*adm), 200.0, 0.05) << "now the detector";

    // 10 nA is 1e4 pA. With the FID's design current of 1 pA at 1 MHz, the rule 1e6 + 5e5 *
    // log10(1e4) gives 3 MHz.
    Current(1e4);
    clock.Idle(10000);
    EXPECT_NEAR(Frequency(0x02, 0x19, 1.0), 3e6, 30e3) << "10 nA into the FID on the jig";
    // This read is what puts the NPD on the jig, so its first answer still shows no current. After
    // ten more seconds it reads 3 MHz too.
    EXPECT_LT(Frequency(0x06, 0x19, 1.0), 1e6) << "the NPD was not on the jig until now";
    clock.Idle(10000);
    EXPECT_NEAR(Frequency(0x06, 0x19, 1.0), 3e6, 30e3);
}

TEST_F(Detectors, ANamedDetectorKeepsTheJig) {
    // The jig's connectedDetector names the front FID, so reading the back FID at 0x03 does not
    // take the source from it.
    Start(JigBench(R"({"position": "front detector", "kind": "FID"}, {"position": "back detector", "kind": "FID"})",
                   "{}", R"({"connectedDetector": "front detector"})"));
    Current(1e4);
    clock.Idle(10000);
    EXPECT_LT(Frequency(0x03, 0x19, 1.0), 1e6) << "the back FID is not on the jig";
    EXPECT_NEAR(Frequency(0x02, 0x19, 1.0), 3e6, 30e3);
}

// A channel with the linear table reads its own set-point while the meter
// sees its error; a table fitted as the gas set-point workbook fits it
// (actual against set, or set against actual for hydrogen) brings the
// meter onto the set-point.
struct TableCase {
    // Case name, used by PrintTo and by the test-name generator.
    const char* what;
    // JSON of the single module, passed to JigBench.
    const char* module;
    // Module address, gas channel group, the relay output that lets this gas onto the jig, and the
    // set-point field width in bytes.
    int address, group, inlet, setpointBytes;
    // Full scale in ml/min; the table grid runs from 0 to it in 255 steps.
    double fullScale;
    // Set-points in ml/min for the fit; the last one must still show the channel's error.
    std::vector<double> setpoints;
    // True for hydrogen, which fits set against actual instead of actual against set.
    bool setAgainstActual;
    // Set-point checked after the upload.
    double check;
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.what; }

class GasTables : public Detectors, public ::testing::WithParamInterface<TableCase> {};

TEST_P(GasTables, AFittedTableCorrectsTheChannel) {
    const TableCase& c = GetParam();
    Start(JigBench(c.module));
    // Routes this case's gas to the flow meter, with outputs 5 and 6 on as in the air test.
    Jig({c.inlet, 5, 6});
    Write(c.address, c.group, 0x04, 1, 1);
    std::vector<double> set, actual;
    // Set-points and meter readings are kept in hundredths, the unit of the table entries.
    for (double s : c.setpoints) {
        Write(c.address, c.group, 0x02, std::lround(s * 100), c.setpointBytes);
        clock.Idle(15000);
        set.push_back(s * 100);
        actual.push_back(MeterFlow(*adm) * 100);
    }
    EXPECT_GT(std::fabs(actual.back() - set.back()) / set.back(), 0.02) << "the channel's own error shows";
    EXPECT_NEAR(Hundredths(c.address, c.group, 0x07), c.setpoints.back(), 0.01) << "while it reads its set-point";

    // LeastSquares gives the coefficients from the constant up, so the curve is k[0] + k[1]·s +
    // k[2]·s², evaluated on the linear table's grid.
    const auto k = c.setAgainstActual ? LeastSquares(actual, set, 2) : LeastSquares(set, actual, 2);
    std::vector<long> entries;
    for (int i = 0; i < 256; ++i) {
        // Entry i sits at i/255 of full scale: for FID air (500 ml/min), entry 51 is at 10000
        // hundredths, which is 100 ml/min. Values are clamped between 0 and 120 % of full scale
        // (60000 for air) and rounded.
        const double s = i * c.fullScale * 100 / 255;
        entries.push_back(std::lround(std::clamp(k[2] * s * s + k[1] * s + k[0], 0.0, c.fullScale * 120)));
    }
    UploadTable(c.address, c.group, entries);
    // Each check set-point falls between two fitted ones, for example 12 between 10 and 15 for
    // hydrogen.
    Write(c.address, c.group, 0x02, std::lround(c.check * 100), c.setpointBytes);
    clock.Idle(10000);
    // The tolerance is 0.02 ml/min plus 0.1 %, which is 0.08 at 60 ml/min. Both the meter and the
    // module's own reading must land on the set-point.
    EXPECT_NEAR(MeterFlow(*adm), c.check, 0.02 + c.check * 0.001);
    EXPECT_NEAR(Hundredths(c.address, c.group, 0x07), c.check, 0.02 + c.check * 0.001);
}

// Gain, offset and curvature give each channel its error, and noise 0 keeps the fit repeatable.
// Hydrogen comes in on relay output 1 and air on 2, and GDI gas 2 takes three-byte set-points.
INSTANTIATE_TEST_SUITE_P(
    Detector, GasTables,
    ::testing::Values(
        TableCase{"FID hydrogen",
                  R"({"position": "front detector", "kind": "FID",
                      "channels": {"hydrogen": {"gain": 1.06, "offset": 0.15, "curvature": 0.008, "noise": 0}}})",
                  0x02, 0x20, 1, 2, 100, {2, 5, 10, 15, 25, 30}, true, 12},
        TableCase{"FID air",
                  R"({"position": "back detector", "kind": "FID",
                      "channels": {"air": {"gain": 0.94, "offset": 1.0, "curvature": -0.01, "noise": 0}}})",
                  0x03, 0x28, 2, 2, 500, {5, 10, 50, 75, 100, 150}, false, 60},
        TableCase{"TCD helium",
                  R"({"position": "front detector", "kind": "TCD",
                      "channels": {"helium": {"gain": 1.03, "offset": 0.02, "noise": 0}}})",
                  0x08, 0x20, 0, 2, 5, {0.75, 1, 1.25, 1.5, 1.75, 2}, false, 1.6},
        TableCase{"GDI gas 2",
                  R"({"position": "front detector", "kind": "GDI",
                      "channels": {"gas2": {"gain": 0.96, "offset": -0.1, "noise": 0}}})",
                  0x0E, 0x28, 0, 3, 50, {2.5, 5, 7, 10, 15, 20}, false, 12}),
    [](const auto& info) {
        std::string name = info.param.what;
        // gtest test names cannot contain spaces, so "FID air" becomes "FID_air".
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The A/D fitting as the procedures run it: the design frequency of each
// current over the one measured is fitted against x in MHz (the measured
// frequency for the FID, the design one for the FPD); with the polynomial
// uploaded, every linearity point lies within its limit.
struct PolynomialCase {
    const char* what;
    const char* benchFile;  // nullptr: the built-in bench
    int address;
    double designCurrent;    // pA at 1 MHz
    // Expected level per pA in the linearity check: 1.0 for the FID, 0.001 for the FPD.
    double levelPerPa;
    // When true, x is the measured frequency; otherwise it is the design frequency.
    bool xFromMeasured;
    // Currents in pA, one fit point each.
    std::vector<double> fitCurrents;
    std::vector<std::pair<double, double>> linearity;  // current (pA), limit (level unit)
};

void PrintTo(const PolynomialCase& c, std::ostream* os) { *os << c.what; }

class Polynomials : public Detectors, public ::testing::WithParamInterface<PolynomialCase> {};

TEST_P(Polynomials, TheFittedPolynomialPutsTheLevelOnTheFedCurrent) {
    const PolynomialCase& c = GetParam();
    if (c.benchFile)
        StartFile(c.benchFile);
    else
        StartDefault();
    // Reading once puts the detector on the jig before any current flows.
    OnJig(c.address);
    const auto address = Hex(c.address);
    std::vector<double> x, y;
    for (double current : c.fitCurrents) {
        Current(current);
        clock.Idle(30000);
        // The design frequency is 1 MHz at the design current plus 0.5 MHz per decade. For the FPD
        // (10 pA), 1e4 pA gives 1e6 + 5e5 * 3 = 2.5 MHz.
        const double expected = 1e6 + 5e5 * std::log10(current / c.designCurrent);
        const double measured = MeanFrequency(c.address);
        // Before the fit, converter errors of up to 220 kHz are accepted.
        EXPECT_LT(std::fabs(measured - expected), 220e3) << current << " pA";
        x.push_back((c.xFromMeasured ? measured : expected) / 1e6);
        // y is the factor the polynomial must give at x: design frequency over measured.
        y.push_back(expected / measured);
    }
    // Counts the linearity points whose ten-reading mean level lies farther than the limit from
    // current times levelPerPa. For example, the FID at 100 pA must read within 5 of 100.
    const auto outside = [&] {
        int count = 0;
        for (const auto& [current, limit] : c.linearity) {
            Current(current);
            clock.Idle(30000);
            count += std::fabs(MeanLevel(c.address) - current * c.levelPerPa) > limit;
        }
        return count;
    };
    EXPECT_GT(outside(), 2) << "the converter's own errors before the fitting";

    // A fourth-degree fit gives five coefficients, from the constant up.
    const auto coefficients = LeastSquares(x, y, 4);
    for (int power = 0; power < 5; ++power) {
        // Each coefficient goes as the bit pattern of a 32-bit float in four bytes, with length
        // ~07 = group + type + index + 4. The index counts down, so x^4 goes as ~00 and the
        // constant as ~04.
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(coefficients[power]));
        ASSERT_TRUE(Tx("~23" + address + "~07~38~18" + Hex(4 - power) + Digits(bits, 4) + "~ck").present);
    }
    // After the upload, no linearity point may lie outside its limit.
    EXPECT_EQ(outside(), 0);
}

// The FID runs on the built-in bench and the FPD at 0x0A on the file named by DETECTOR_BENCH_FILE.
// Each sweeps decades of current, with limits that widen as the current grows.
INSTANTIATE_TEST_SUITE_P(
    Detector, Polynomials,
    ::testing::Values(PolynomialCase{"FID",
                                     nullptr,
                                     0x02,
                                     1.0,
                                     1.0,
                                     true,
                                     {5, 10, 100, 1e3, 1e4, 1e5, 1e6},
                                     {{2, 0.3}, {5, 0.3}, {10, 0.5}, {100, 5}, {1e3, 50}, {1e4, 1000},
                                      {1e5, 20000}, {1e6, 70000}}},
                      PolynomialCase{"FPD",
                                     DETECTOR_BENCH_FILE,
                                     0x0A,
                                     10.0,
                                     0.001,
                                     false,
                                     {10, 100, 1e3, 1e4, 1e5, 1e6, 1e7},
                                     {{10, 0.005}, {100, 0.02}, {1e3, 0.2}, {1e4, 2}, {1e5, 10}, {1e6, 50},
                                      {1e7, 500}}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Detectors, TheSignalChainFollowsTheDesignRule) {
    Start(JigBench(R"({"position": "front detector", "kind": "FID", "signal": {"leak": 0.1, "noise": 0}},
                      {"position": "front detector", "kind": "FPD", "signal": {"leak": 0.1, "noise": 0}},
                      {"position": "front detector", "kind": "GDI", "signal": {"noise": 0}})"));
    struct Point {
        int address;
        double pA, volts;
        double frequency, level;
    };
    // Each module's 0.1 pA leak adds to the fed current. FID at 100 pA gives 1e6 + 5e5 *
    // log10(100.1), about 2.000217 MHz, and a level of 100.1.
    const auto log = [](double pA, double design) { return 1e6 + 5e5 * std::log10((pA + 0.1) / design); };
    // The FPD has a 10 pA design current and a level of 0.001 per pA, so 1000 pA reads 1000.1 *
    // 0.001 = 1.0001. The GDI takes volts: 1 V gives 100 kHz + 1000 mV * 100 Hz = 200 kHz and a
    // level of 1000.
    const Point points[] = {
        {0x02, 100, 0, log(100, 1), 100.1},
        {0x02, 1e6, 0, log(1e6, 1), 1e6},
        {0x02, 0, 0, log(0, 1), 0.1},  // source off: the input's own leak
        {0x0A, 1000, 0, log(1000, 10), 1.0001},
        {0x0E, 0, 1.0, 200e3, 1000},  // 10 V range: 100 Hz per mV above 100 kHz
    };
    for (const auto& p : points) {
        // Volts take precedence, then current; a point with neither switches the source off and
        // resets it.
        if (p.volts > 0)
            Voltage(p.volts);
        else if (p.pA > 0)
            Current(p.pA);
        else
            SourceLines({":OUTP OFF", "*RST"});
        // The detector is addressed after the source is set, then 40 s let the signal settle.
        OnJig(p.address);
        clock.Idle(40000);
        // Frequency must be within 1 Hz, and the level within a ten-thousandth of itself.
        EXPECT_NEAR(Frequency(p.address, 0x19, 1.0), p.frequency, 1.0) << p.address << " " << p.pA << p.volts;
        EXPECT_NEAR(Level(p.address), p.level, p.level * 1e-4) << p.address << " " << p.pA << p.volts;
    }
    Write(0x0E, 0x38, 0x22, 2, 1);  // 1 V range
    Voltage(10.0);
    clock.Idle(10000);
    // 10 V on the 1 V range reads the same 1000 that 1 V read on the 10 V range.
    EXPECT_NEAR(Level(0x0E), 1000, 0.01) << "beyond the range the input saturates";
}

TEST_F(Detectors, CellFrequencyFollowsSourceCurrentAndCellParameters) {
    Start(JigBench(R"({"position": "back detector", "kind": "ECD",
                      "cell": {"standingFrequency": 2500, "slope": 10000, "balanceCurrent": 500, "noise": 0}})"));
    // Reference, amplitude and width as the module takes them, then the source current and the
    // expected cell frequency in Hz.
    struct Case {
        int refTenths, amplitude, widthTenths;
        double pA, cell;
    };
    // At the 500 pA balance the cell runs at the standing 2500 Hz, and each pA below adds the
    // slope of 10000 Hz (490 pA: 2500 + 10 * 10000 = 102500). Doubling the reference, or halving
    // amplitude or width, doubles the standing frequency, and three times the reference triples
    // it. 505 pA gives 0, and no current gives 2 MHz.
    const Case cases[] = {
        {5, 50, 10, 500, 2500},      {5, 50, 10, 490, 102500},  {5, 50, 10, 400, 1002500},
        {10, 50, 10, 500, 5000},     {5, 25, 10, 500, 5000},     {5, 50, 5, 500, 5000},
        {15, 50, 10, 500, 7500},     {5, 50, 10, 505, 0},        {5, 50, 10, 0, 2e6},
    };
    for (const auto& c : cases) {
        // Types 0x02, 0x1A and 0x20 of group 0x38 take reference, amplitude and width, one byte
        // each.
        Write(0x05, 0x38, 0x02, c.refTenths, 1);
        Write(0x05, 0x38, 0x1A, c.amplitude, 1);
        Write(0x05, 0x38, 0x20, c.widthTenths, 1);
        // "No current" here means output off only, without the reset that Current sends.
        if (c.pA > 0)
            Current(c.pA);
        else
            SourceLines({":OUTP OFF"});
        clock.Idle(20000);
        EXPECT_NEAR(Frequency(0x05, 0x1E, 100.0), c.cell, 1.0)
            << c.refTenths << " " << c.amplitude << " " << c.widthTenths << " " << c.pA;
    }
}

// The program's search: at most 21 stable readings, raising the current by
// a ten-thousandth of the distance above the window's middle, lowering it by
// 1 pA below.
class CellSearch : public Detectors {
protected:
    std::optional<double> Search(double low, double high, double current) {
        // A window narrower than 600 Hz is widened upward: 1000 to 1400 becomes 1000 to 1600.
        high = std::max(high, low + 600);
        double step = 0;
        // Up to 21 tries; each sets the current and waits 12 s before taking one reading.
        for (int left = 20; left >= 0; --left) {
            Current(current);
            clock.Idle(12000);
            const double f = Frequency(0x05, 0x1E, 100.0);
            // Only a reading strictly inside the window ends the search, returning the current
            // that gave it.
            if (f > low && f < high)
                return current;
            // The step is recomputed only outside the window. A reading exactly on an edge keeps
            // the last step, and at the start that step is 0, which lowers the current.
            if (f > high || f < low)
                step = f - (low + (high - low) / 2);
            if (step > 0)
                current += step / 10000 < 0.1 ? step / 10000 + 0.5 : step / 10000;
            else
                current -= 1;
        }
        // Twenty-one misses give no current.
        return std::nullopt;
    }
    // The status is read as a decimal number.
    int Status() { return std::stoi(Read(0x05, 0x38, 0x25)); }
    // Starts a command and waits for its end; the last status.
    int Run(int command) {
        // Right after the command the status reads 100 * command + 1, for example 701 for command
        // 7. After 6 s the last status is returned; the tests expect 100 * command + 2 when a
        // command is taken.
        Write(0x05, 0x38, 0x26, command, 1);
        EXPECT_EQ(Status(), 100 * command + 1) << "running";
        clock.Idle(6000);
        return Status();
    }
    double Disagreement() {
        // Compares the cell frequency in kHz with the module's level, so 2500 Hz against a level
        // of 2.5 gives 0.
        const double cell = Frequency(0x05, 0x1E, 100.0);
        return std::fabs(cell / 1000 - Level(0x05));
    }
};

TEST_F(CellSearch, TheSearchesConvergeOnTheDefaultCell) {
    StartDefault();
    OnJig(0x05);
    // Windows and start currents pair by index, covering the 2500 Hz standing frequency up to
    // about 1 MHz. Each search starts afresh from its own current.
    const std::pair<double, double> windows[] = {{1500, 4000}, {26000, 29000}, {2000, 4000}, {38000, 42000},
                                                 {98000, 102000}, {248000, 252000}, {748000, 752000},
                                                 {998000, 1002000}};
    const double starts[] = {500, 500, 500, 496, 490, 475, 425, 400};
    for (std::size_t i = 0; i < std::size(windows); ++i)
        EXPECT_TRUE(Search(windows[i].first, windows[i].second, starts[i])) << windows[i].first;
}

TEST_F(CellSearch, TheModuleCalibratesItsSignalAgainstTheCell) {
    StartDefault();
    OnJig(0x05);
    // The current that brings the cell into the zero window is kept and reused as the start of
    // later zero searches.
    const auto zero = Search(1500, 4000, 500);
    ASSERT_TRUE(zero);
    EXPECT_GT(Disagreement(), 0.5) << "the converter's own errors before its calibration";

    // Order matters here. Command 7 is taken right away, 3 is refused before any zero, and 1 is
    // refused at 400 pA, far below the 500 pA balance.
    EXPECT_EQ(Run(7), 702);
    EXPECT_EQ(Run(3), 304) << "no span without a zero";
    Current(400);
    clock.Idle(5000);
    EXPECT_EQ(Run(1), 103) << "no zero far from the balance";

    // The cell is brought back into the zero window before commands 6 and 1, and into the
    // 26000–29000 window before 3.
    ASSERT_TRUE(Search(1500, 4000, *zero));
    EXPECT_EQ(Run(6), 602);
    ASSERT_TRUE(Search(1500, 4000, *zero));
    EXPECT_EQ(Run(1), 102);
    ASSERT_TRUE(Search(26000, 29000, 500));
    EXPECT_EQ(Run(3), 302);

    // After calibration the allowed disagreement widens with frequency: 0.5 near 2.5 kHz, 1 near
    // 42 kHz and 15 near 1 MHz.
    ASSERT_TRUE(Search(1500, 4000, *zero));
    EXPECT_LT(Disagreement(), 0.5);
    ASSERT_TRUE(Search(40000, 45000, 500));
    EXPECT_LT(Disagreement(), 1.0);
    ASSERT_TRUE(Search(998000, 1002000, 400));
    EXPECT_LT(Disagreement(), 15.0);

    // PowerOn clears the command status, while the test expects the calibration to remain.
    bench->GetBench().PowerOn();
    EXPECT_EQ(Status(), 0) << "the command state is gone after a power-up";
    clock.Idle(5000);
    EXPECT_LT(Disagreement(), 15.0) << "the calibration is kept";
}

TEST_F(CellSearch, ADeadCellIsNeverFound) {
    // The dead-cell fault on the back detector keeps every reading out of the window for all 21
    // tries.
    Start(JigBench(R"({"position": "back detector", "kind": "ECD"})", R"({"deadEcdCells": ["back detector"]})"));
    EXPECT_FALSE(Search(1500, 4000, 500));
}

TEST_F(Detectors, ADeadElectrometerGivesNoFrequencyWhateverTheCurrent) {
    Start(JigBench(R"({"position": "front detector", "kind": "FID"})", R"({"deadElectrometers": ["front detector"]})"));
    // Checks the lowest and highest currents this file feeds the FID.
    for (double pA : {5.0, 1e6}) {
        Current(pA);
        clock.Idle(20000);
        EXPECT_EQ(Frequency(0x02, 0x19, 1.0), 0.0) << pA;
    }
}

TEST_F(Detectors, ALeakingValveFaultPassesGasWithTheChannelOff) {
    // The 0.05 ml/min bench leak plus 1.4 from the leaking valve on channel 1 gives 1.45 at the
    // meter. The hydrogen channel is never switched on, and output 1 routes hydrogen.
    Start(JigBench(R"({"position": "front detector", "kind": "FID", "leaks": {"hydrogen": 0.05}})",
                   R"({"leakingValves": [{"position": "front detector", "channel": 1, "flow": 1.4}]})"));
    Jig({1, 5, 6});
    clock.Idle(10000);
    EXPECT_NEAR(MeterFlow(*adm), 1.45, 0.03);
}

// The offset calibration's rule: the difference between the true
// temperature and the module's reading, added to the offset, rounded to a
// tenth. The sensor's error is gone after a round or two.
struct OffsetCase {
    const char* what;
    // Module JSON whose heater offset (and, for the FID, gain) is the sensor's error.
    const char* module;
    // Address 0x08 is the TCD, whose reading is in whole degrees.
    int address;
    // Heater set-point in °C.
    double setpoint;
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.what; }

class HeaterOffsets : public Detectors, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(HeaterOffsets, TheOffsetMovesTheReadingAndCorrectsTheSensor) {
    const OffsetCase& c = GetParam();
    Start(JigBench(c.module));
    // The TCD at 0x08 reports plain degrees; the others report kelvin hundredths, converted by
    // Celsius.
    const bool whole = c.address == 0x08;
    const auto reading = [&] {
        return whole ? static_cast<double>(Number(Read(c.address, 0x18, 0x07))) : Celsius(c.address, 0x18, 0x07);
    };
    const double before = reading();
    // -200 & 0xFFFF is 0xFF38, the 16-bit two's complement of -2.00 °C, so the reading should drop
    // by 2.
    Write(c.address, 0x18, 0x09, -200 & 0xFFFF, 2);
    EXPECT_NEAR(before - reading(), 2.0, 0.05) << "the offset moves the reading at once";

    // The set-point goes in kelvin hundredths: 150 °C is sent as 42315.
    Write(c.address, 0x18, 0x02, std::lround((c.setpoint + 273.15) * 100), 3);
    Write(c.address, 0x18, 0x04, 1, 1);
    double offset = 0;
    double difference = 99;
    // At most four rounds of 600 s, stopping once the difference is within 0.5 °C. The first round
    // writes 0, which undoes the -2.00 above.
    for (int round = 0; round < 4 && std::fabs(difference) > 0.5; ++round) {
        Write(c.address, 0x18, 0x09, std::lround(offset * 100) & 0xFFFF, 2);
        clock.Idle(600000);
        difference = *TrueHeater(c.address) - reading();
        // The new offset is the old one plus the difference, rounded half up to a tenth: 0 + 1.34
        // gives floor(13.9) / 10 = 1.3.
        offset = std::floor((offset + difference) * 10 + 0.5) / 10;
    }
    EXPECT_LE(std::fabs(difference), 0.5);
    // A set-point below 25 °C would be expected to read 25.
    EXPECT_NEAR(reading(), std::max(c.setpoint, 25.0), 0.6);
}

// Offsets of both signs are covered. The names already use underscores, so they serve as test
// names as they are.
INSTANTIATE_TEST_SUITE_P(
    Detector, HeaterOffsets,
    ::testing::Values(
        OffsetCase{"FID_at_150",
                   R"({"position": "front detector", "kind": "FID", "heater": {"offset": 1.3, "gain": 0.003}})", 0x02,
                   150},
        OffsetCase{"ECD_at_ambient", R"({"position": "front detector", "kind": "ECD", "heater": {"offset": 0.9}})",
                   0x04, 25},
        OffsetCase{"ECD_reading_low", R"({"position": "front detector", "kind": "ECD", "heater": {"offset": -0.9}})",
                   0x04, 25},
        OffsetCase{"TCD_whole_degrees", R"({"position": "front detector", "kind": "TCD", "heater": {"offset": 1.7}})",
                   0x08, 25}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Detectors, TheSecondZoneHasItsOwnOffset) {
    // The FPD at 0x0A has a second zone, read at type 0x37 with its offset at 0x39. -30 is -0.30
    // °C and moves zone 2 only.
    Start(JigBench(R"({"position": "front detector", "kind": "FPD"})"));
    const double zone1 = Celsius(0x0A, 0x18, 0x07);
    const double zone2 = Celsius(0x0A, 0x18, 0x37);
    Write(0x0A, 0x18, 0x39, -30 & 0xFFFF, 2);
    EXPECT_NEAR(Celsius(0x0A, 0x18, 0x37), zone2 - 0.3, 0.03);
    EXPECT_NEAR(Celsius(0x0A, 0x18, 0x07), zone1, 0.03);
}

}  // namespace
}  // namespace benchcal::sim::testing
