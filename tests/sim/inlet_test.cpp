// Inlet modules on the jig: the command set's byte examples, the tables,
// the heater, the valves, and a split channel with a gain error that a
// table built from measured points corrects.
#include "sim_fixture.h"

#include <array>
#include <cmath>
#include <numeric>

namespace benchcal::sim::testing {
namespace {

// The front SSL at 0x20 gets a 3 % split gain, a heater error of 0.8 °C offset and 0.004 gain, a
// 20 °C manifold, and leaks of 0.5 ml/min through the split valve and 0.6 kPa/min in general. The
// back PTV at 0x23 has no errors set, and the jig serves the front inlet.
const char* kJigBench = R"({
  "seed": 7,
  "modules": [
    {"position": "front inlet", "kind": "SSL", "serial": "US12300101",
     "channels": {"split": {"gain": 1.03, "noise": 0.02}, "pressure": {"noise": 0.02}},
     "heater": {"offset": 0.8, "gain": 0.004, "noise": 0.01},
     "manifold": {"temperature": 20.0},
     "leaks": {"split": 0.5, "general": 0.6}},
    {"position": "back inlet", "kind": "PTV", "serial": "US12310202"}
  ],
  "jig": {"connectedInlet": "front inlet"},
  "instruments": {
    "relayBox": {"link": "relay"},
    "pressureMeter": {"link": "pcl", "noise": 0.002},
    "flowMeter": {"link": "adm", "model": "ADM2000", "noise": 0.005}
  }
})";

class Inlet : public BenchFixture {
protected:
    // Opens the relay box, pressure calibrator and flow meter by the fixed link names in
    // kJigBench.
    void SetUp() override {
        Use(kJigBench);
        MakeSerial();
        relay = Port("relay", 19200);
        pcl = Port("pcl");
        adm = Port("adm");
    }

    void Jig(std::initializer_list<int> on) {
        // Packs bits as in the detector tests: {0, 4, 5, 7} gives 1 + 16 + 32 + 128 = 177.
        int bits = 0;
        for (int n : on)
            bits |= 1 << n;
        relay->Write("!002" + TwoDigits(bits) + "\r");
    }
    void Write(const std::string& head, long value, int bytes) {
        // head already carries address, length, group and type; only the value's digits and the
        // checksum are added.
        ASSERT_TRUE(Tx(head + Digits(value, bytes) + "~ck").present) << head;
    }
    // templ is a complete read frame, and its data is taken as hundredths.
    double Actual(const std::string& templ) { return Number(Tx(templ).data) / 100.0; }

    double Flow() { return MeterFlow(*adm); }
    // Averages three back-to-back readings from a meter the bench gives a noise of 0.005.
    double AveragedFlow() { return (Flow() + Flow() + Flow()) / 3.0; }
    // Field 1 (kPa) and field 3 (°C) of the calibrator's answer.
    std::array<double, 2> Meter() {
        // Stale input is drained first so that the text parsed is the answer to this query. stod
        // reads field 1 up to the first comma, and the unit after it must be KPA.
        pcl->ReadAll();
        pcl->Write("VAL?\r");
        clock.Idle(200);
        const std::string text = pcl->ReadAll();
        EXPECT_GE(text.size(), 30u);
        EXPECT_EQ(text.substr(text.find(',') + 1, 3), "KPA");
        // Field 3 starts after the second comma.
        const auto c2 = text.find(',', text.find(',') + 1);
        return {std::stod(text), std::stod(text.substr(c2 + 1))};
    }

    std::unique_ptr<SerialChannel> relay, pcl, adm;
};

TEST_F(Inlet, WritesReadBackInTheirFieldWidths) {
    struct Case {
        const char* write;
        long value;
        int bytes;
        const char* read;
        const char* expected;
    };
    // Each read uses the type one below the write's (0x02 to 0x01, 0x09 to 0x08). The value comes
    // back as hex digits of the field width: 36315 is 0x8DDB, shown as 008DDB, and 0xFFFFF3 is -13
    // in three bytes.
    const Case cases[] = {
        {"~23~20~05~18~02", 36315, 3, "~23~20~02~18~01~A2", "008DDB"},  // 90 °C in kelvin hundredths
        {"~23~20~05~20~02", 1234, 3, "~23~20~02~20~01~9A", "0004D2"},   // 12.34 kPa
        {"~23~20~04~30~02", 1000, 2, "~23~20~02~30~01~8A", "03E8"},     // purge: two bytes
        {"~23~20~04~18~09", 0xFF83, 2, "~23~20~02~18~08~9B", "FF83"},   // heater offset -1.25
        {"~23~20~04~20~13", 10, 2, "~23~20~02~20~12~89", "000A"},       // parameter A 0.1
        {"~23~20~04~28~15", 100, 2, "~23~20~02~28~14~7F", "0064"},      // parameter B 1
        {"~23~20~05~28~1E", 900000, 3, "~23~20~02~28~1D~ck", "0DBBA0"}, // split valve offset
        {"~23~20~03~28~04", 1, 1, "~23~20~02~28~03~90", "01"},
        {"~23~23~05~18~20", 0xFFFFF3, 3, "~23~23~02~18~1F~ck", "FFFFF3"},  // PTV sensor offset -13
        {"~23~23~04~18~1E", 10000, 2, "~23~23~02~18~1D~ck", "2710"},        // PTV sensor gain
    };
    for (const auto& c : cases) {
        Write(c.write, c.value, c.bytes);
        EXPECT_EQ(Tx(c.read).data, c.expected) << c.write;
    }
}

TEST_F(Inlet, RefusesWhatItCannotDeliver) {
    // A 2000 kPa set-point is refused, and the earlier 12.34 kPa (0x04D2) stays.
    Write("~23~20~05~20~02", 1234, 3);
    Write("~23~20~05~20~02", 200000, 3);  // 2000 kPa
    EXPECT_EQ(Tx("~23~20~02~20~01~9A").data, "0004D2");
    // Both frames must get no answer at all: ~04 declares two data bytes for a three-byte field.
    EXPECT_EQ(Raw("~23~20~04~20~02~0102~ck"), "") << "a set-point field of the wrong width";
    EXPECT_EQ(Raw("~23~20~02~18~1D~ck"), "") << "sensor gain is a PTV command";
}

TEST_F(Inlet, CalibrationTablesRoundTripInSixteenBlocks) {
    // Group 0x28 and the PTV's group 0x20 have three-byte entries, written with length 0x33 = 51 =
    // group + type + block + 48 bytes. Group 0x30 has two-byte entries, written with 0x23 = 35.
    for (const auto& [write, read, width] : {std::tuple{"~23~20~33~28~18", "~23~20~03~28~17", 3},
                                             std::tuple{"~23~20~23~30~18", "~23~20~03~30~17", 2},
                                             std::tuple{"~23~23~33~20~1A", "~23~23~03~20~19", 3}}) {
        for (int block = 0; block < 16; ++block) {
            std::string data = "~" + TwoDigits(block);
            for (int i = 0; i < 16; ++i)
                data += Digits(block * 1000 + i * 7, width);
            ASSERT_TRUE(Tx(std::string(write) + data + "~ck").present) << write << " block " << block;
        }
        // Reading block 0x0B returns its index and then 16 entries of 2 * width digits; entry 5
        // must be 11 * 1000 + 5 * 7 = 11035.
        const Reply reply = Tx(std::string(read) + "~0B~ck");
        ASSERT_EQ(reply.data.size(), 2u + 16u * 2 * width);
        EXPECT_EQ(reply.data.substr(0, 2), "0B");
        EXPECT_EQ(Number(reply.data.substr(2 + 2 * width * 5, 2 * width)), 11 * 1000 + 5 * 7) << read;
    }
}

TEST_F(Inlet, LinearTableAtStart) {
    const Reply last = Tx("~23~20~03~28~17~0F~ck");
    // The split table's last entry, block 15 entry 15, is its full scale of 125000 hundredths.
    EXPECT_EQ(Number(last.data.substr(2 + 6 * 15, 6)), 125000);
    const Reply first = Tx("~23~20~03~30~17~00~ck");
    EXPECT_EQ(Number(first.data.substr(2 + 4, 4)), 20);  // 50 ml/min full scale: 5000 / 255 per step
}

TEST_F(Inlet, SplitGainErrorIsVisibleUntilAMeasuredTableIsUploaded) {
    // With the exhaust (7) open, the inlet is set to 50 kPa, split on and purge off; then output 6
    // replaces 7 so the split flow reaches the meter.
    Jig({0, 4, 5, 7});
    Write("~23~20~05~20~02", 5000, 3);
    Write("~23~20~03~20~04", 1, 1);
    Write("~23~20~03~28~04", 1, 1);
    Write("~23~20~03~30~04", 0, 1);
    Jig({0, 4, 5, 6});

    const double setpoints[] = {5, 10, 25, 50, 75, 100, 150};
    std::vector<double> measured;
    for (double s : setpoints) {
        Write("~23~20~05~28~02", std::lround(s * 100), 3);
        clock.Idle(20000);
        measured.push_back(AveragedFlow());
    }
    EXPECT_NEAR(measured[5], 103.0, 0.2) << "3 % above at 100 ml/min with the linear table";
    EXPECT_NEAR(Actual("~23~20~02~28~07~8C"), 150.0, 0.1) << "while the module itself reads its set-point";

    // Least-squares quadratic of actual against set in hundredths, evaluated
    // on the linear table's grid: what the gas set-point workbook computes.
    std::vector<double> x, y;
    // x and y are in hundredths, the unit of the table entries.
    for (std::size_t i = 0; i < measured.size(); ++i) {
        x.push_back(setpoints[i] * 100);
        y.push_back(measured[i] * 100);
    }
    const auto k = LeastSquares(x, y, 2);
    for (int block = 0; block < 16; ++block) {
        std::string data = "~" + TwoDigits(block);
        for (int i = 0; i < 16; ++i) {
            // Entry n of the 256 sits at n * 125000 / 255 hundredths. Values are clamped at
            // 150000, which is 120 % of full scale, and each goes as three bytes in a ~33 frame.
            const double s = (block * 16 + i) * 125000.0 / 255;
            data += Digits(std::lround(std::clamp(k[2] * s * s + k[1] * s + k[0], 0.0, 150000.0)), 3);
        }
        ASSERT_TRUE(Tx("~23~20~33~28~18" + data + "~ck").present);
    }

    for (double s : {10.0, 50.0, 100.0}) {
        Write("~23~20~05~28~02", std::lround(s * 100), 3);
        clock.Idle(20000);
        // After the upload, both the meter and the module land on each set-point.
        EXPECT_NEAR(AveragedFlow(), s, 0.05) << s;
        EXPECT_NEAR(Actual("~23~20~02~28~07~8C"), s, 0.1) << s;
    }
}

TEST_F(Inlet, MetersSeeOnlyWhatTheRelaysRoute) {
    // Carrier at 300 kPa and split at 50 ml/min with the exhaust (7) open: the calibrator shows
    // the pressure while the meter sees nothing.
    Jig({0, 5, 7});
    Write("~23~20~05~20~02", 30000, 3);
    Write("~23~20~03~20~04", 1, 1);
    Write("~23~20~05~28~02", 5000, 3);
    Write("~23~20~03~28~04", 1, 1);
    clock.Idle(30000);
    EXPECT_NEAR(Meter()[0], 300.0, 0.1);
    EXPECT_NEAR(Flow(), 0.0, 0.02) << "exhaust open";
    Jig({0, 5, 6});
    // 50 ml/min through the 3 % gain error reads 51.5 as soon as the route changes.
    EXPECT_NEAR(Flow(), 51.5, 0.1) << "through the flow meter";
    Jig({5, 6});
    clock.Idle(20000);
    EXPECT_NEAR(Meter()[0], 0.0, 0.05) << "carrier in closed, split open: the inlet vents";
}

TEST_F(Inlet, LeakingSplitValveShowsAtTheFlowMeterAndSealedPressureDecays) {
    // Only carrier in and the meter route are on, so the split outlet stays closed.
    Jig({0, 6});
    Write("~23~20~05~20~02", 30000, 3);
    Write("~23~20~03~20~04", 1, 1);
    clock.Idle(30000);
    EXPECT_NEAR(Flow(), 0.0, 0.02) << "baseline, outlets closed";
    Jig({0, 5, 6});
    clock.Idle(10000);
    EXPECT_NEAR(Flow(), 0.5, 0.03) << "the closed split valve leaks";

    // All relays off and pressure control off seal the inlet; the 0.6 kPa/min general leak then
    // drops it by 0.9 kPa in 90 s.
    Jig({});
    Write("~23~20~03~20~04", 0, 1);
    const double p0 = Meter()[0];
    clock.Idle(90000);
    EXPECT_NEAR(p0 - Meter()[0], 0.9, 0.05) << "0.6 kPa/min for 90 s";
}

TEST_F(Inlet, HeaterOffsetMakesTheModuleAgreeWithTheLiner) {
    // Sends 250 °C as kelvin hundredths (52315) and switches the heater on; 400 s let it settle.
    Write("~23~20~05~18~02", std::lround((250 + 273.15) * 100), 3);
    Write("~23~20~03~18~04", 1, 1);
    clock.Idle(400000);
    const double reading = Actual("~23~20~02~18~07~9C") - 273.15;
    const double liner = Meter()[1];
    EXPECT_NEAR(reading, 250.0, 0.05);
    // The sensor's 0.8 offset and 0.004 gain put the liner at (250 - 0.8) / 1.004, about 248.21,
    // while the module reads 250.
    EXPECT_NEAR(liner, (250.0 - 0.8) / 1.004, 0.05) << "the sensor's own error";
    // The offset is liner minus reading in hundredths, about -179, written as 16-bit two's
    // complement. After settling, the liner reaches 250.
    Write("~23~20~04~18~09", std::lround((liner - reading) * 100) & 0xFFFF, 2);
    clock.Idle(400000);
    EXPECT_NEAR(Meter()[1], 250.0, 0.1);
}

TEST_F(Inlet, ManifoldAndPtvCountsRiseWithTemperature) {
    // Type 0x19 reads the manifold in kelvin hundredths, here the bench's 20 °C.
    EXPECT_NEAR(Actual("~23~20~02~18~19~8A") - 273.15, 20.0, 0.3);
    // Takes raw PTV counts (type 0x18) before heating to 400 °C for 600 s.
    const long cold = Number(Tx("~23~23~02~18~18~ck").data);
    Write("~23~23~05~18~02", std::lround((400 + 273.15) * 100), 3);
    Write("~23~23~03~18~04", 1, 1);
    clock.Idle(600000);
    EXPECT_GT(Number(Tx("~23~23~02~18~18~ck").data) - cold, 5000000);
}

// A bare fixture for benches built inside the test.
class KindValves : public BenchFixture {};

TEST_F(KindValves, HeSaverRestrictorsAndSamplingValveLoop) {
    Use(R"({"modules": [{"position": "front inlet", "kind": "HeSaver",
                         "restrictors": {"low": 1.0, "high": 15.0}},
                        {"position": "back inlet", "kind": "GSV", "leaks": {"general": 0}}],
            "jig": {"connectedInlet": "front inlet"},
            "instruments": {"relayBox": {"link": "relay"}}})");
    MakeSerial();
    auto relay = Port("relay", 19200);
    // Bit 3 alone.
    relay->Write("!00208\r");  // make-up gas in only
    clock.Idle(180000);
    // Pressure data are parsed as hex hundredths.
    const auto pressure = [&](const char* templ) { return std::stol(Tx(templ).data, nullptr, 16) / 100.0; };
    EXPECT_NEAR(pressure("~23~20~02~20~07~94"), 1.0, 0.1);
    // Writing 1 to type 0x02 of group 0x40 reads back 01. After 120 s the pressure is 16, the sum
    // of the two restrictor values.
    EXPECT_TRUE(Tx("~23~20~03~40~02~01~ck").present);
    EXPECT_EQ(Tx("~23~20~02~40~01~ck").data, "01");
    clock.Idle(120000);
    EXPECT_NEAR(pressure("~23~20~02~20~07~94"), 16.0, 0.2);

    // The back inlet is not on the jig's lines: its supply is open.
    Tx("~23~21~05~20~02~00~27~10~ck");
    // Sets 100.00 kPa (0x2710) with pressure control and group 0x30 on, and fills for 30 s.
    // Pressure control and group 0x28 then go off, and switching 0x30 off raises the sealed
    // pressure by 5.
    Tx("~23~21~03~20~04~01~ck");
    Tx("~23~21~03~30~04~01~ck");
    clock.Idle(30000);
    Tx("~23~21~03~20~04~00~ck");
    Tx("~23~21~03~28~04~00~ck");
    clock.Idle(5000);
    const double before = pressure("~23~21~02~20~07~ck");
    Tx("~23~21~03~30~04~00~ck");
    clock.Idle(5000);
    EXPECT_NEAR(pressure("~23~21~02~20~07~ck") - before, 5.0, 0.2);
}

}  // namespace
}  // namespace benchcal::sim::testing
