// Each detector kind's command set as frames: what a module answers, in
// which field widths, and what it refuses by not answering at all.
#include "sim_fixture.h"

namespace benchcal::sim::testing {
namespace {

// Every kind in the front position (each answers at its own address), an
// NPD in the back.
const char* kAllKinds = R"({"modules": [
    {"position": "front detector", "kind": "FID"},
    {"position": "front detector", "kind": "ECD"},
    {"position": "front detector", "kind": "NPD"},
    {"position": "front detector", "kind": "TCD"},
    {"position": "front detector", "kind": "FPD"},
    {"position": "front detector", "kind": "PDD"},
    {"position": "front detector", "kind": "GDI"},
    {"position": "back detector", "kind": "NPD"}]})";

// The reply's data digits: "." stands for any hexadecimal digit, "-" for no
// reply at all. A write's reply carries no data.
constexpr const char* kRefused = "-";

struct Case {
    const char* frame;
    std::string data;
};

bool Matches(const std::string& data, const std::string& pattern) {
    if (data.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < data.size(); ++i)
        if (pattern[i] != '.' && pattern[i] != data[i])
            return false;
    return true;
}

class DetectorCommands : public BenchFixture {
protected:
    void SetUp() override { Use(kAllKinds); }

    void Run(std::initializer_list<Case> cases) {
        for (const auto& c : cases) {
            const std::string raw = Raw(c.frame);
            if (c.data == kRefused) {
                EXPECT_EQ(raw, "") << c.frame << " should be refused";
                continue;
            }
            const Reply reply = Parse(raw);
            ASSERT_TRUE(reply.present && reply.checksumOk) << c.frame;
            EXPECT_TRUE(Matches(reply.data, c.data)) << c.frame << " gave " << reply.data << ", wanted " << c.data;
        }
    }
};

TEST_F(DetectorCommands, Fid) {
    Run({
        {"~23~02~04~20~02~0BB8~ck", ""},  // hydrogen 30.00 ml/min
        {"~23~02~02~20~01~ck", "0BB8"},
        {"~23~02~05~20~02~000BB8~ck", kRefused},  // a three-byte set-point field
        {"~23~02~03~28~04~01~ck", ""},
        {"~23~02~02~28~03~ck", "01"},
        {"~23~02~02~30~07~ck", "...."},  // actual flows in two bytes
        {"~23~02~05~28~09~030D40~ck", ""},  // PID proportional 200000
        {"~23~02~02~28~08~ck", "030D40"},
        {"~23~02~04~30~13~000A~ck", ""},
        {"~23~02~02~30~12~ck", "000A"},
        {"~23~02~04~30~15~0064~ck", ""},
        {"~23~02~02~30~14~ck", "0064"},
        {"~23~02~03~28~17~0F~ck", "0F" + std::string(60, '.') + "C350"},  // linear: 500.00 at the top
        {"~23~02~02~28~21~ck", kRefused},  // parameter C is the GDI's
        {"~23~02~02~40~01~ck", kRefused},
        {"~23~02~05~18~02~008DDB~ck", ""},  // 90 °C
        {"~23~02~02~18~01~ck", "008DDB"},
        {"~23~02~04~18~09~FFCE~ck", ""},  // offset -0.5 °C
        {"~23~02~02~18~08~ck", "FFCE"},
        {"~23~02~02~18~07~ck", "......"},
        {"~23~02~02~18~19~ck", "......"},  // manifold
        {"~23~02~04~18~15~000A~ck", ""},
        {"~23~02~02~18~14~ck", "000A"},
        {"~23~02~02~18~31~ck", kRefused},  // no second zone
        {"~23~02~02~38~0B~ck", "........"},
        {"~23~02~02~38~19~ck", "00......"},
        {"~23~02~07~38~18~04~3F800000~ck", ""},
        {"~23~02~07~38~18~00~BF000000~ck", ""},
        {"~23~02~03~38~17~04~ck", "043F800000"},
        {"~23~02~03~38~17~00~ck", "00BF000000"},
        {"~23~02~03~38~17~05~ck", kRefused},
        {"~23~02~07~38~18~03~7FC00000~ck", kRefused},  // not a number
        {"~23~02~02~38~1E~ck", kRefused},  // the cell is the ECD's
        {"~23~02~02~38~21~ck", kRefused},
    });
}

TEST_F(DetectorCommands, NpdFrontAndBack) {
    Run({
        {"~23~07~04~28~02~9C40~ck", ""},  // back air 400.00 ml/min
        {"~23~07~02~28~01~ck", "9C40"},
        {"~23~06~02~28~01~ck", "0000"},  // the front one keeps its own
        {"~23~07~02~28~07~ck", "...."},
        {"~23~06~05~20~09~061A80~ck", ""},
        {"~23~06~02~20~08~ck", "061A80"},
        {"~23~07~03~38~17~02~ck", "0200000000"},
        {"~23~06~02~18~19~ck", "......"},
    });
}

TEST_F(DetectorCommands, Ecd) {
    Run({
        {"~23~04~04~20~02~1388~ck", ""},  // make-up 50 ml/min
        {"~23~04~02~20~01~ck", "1388"},
        {"~23~04~02~20~07~ck", "...."},
        {"~23~04~03~20~17~00~ck", "00" + std::string(64, '.')},
        {"~23~04~02~28~01~ck", kRefused},  // one channel only
        {"~23~04~02~20~08~ck", kRefused},  // no PID parameter
        {"~23~04~02~18~08~ck", "0000"},
        {"~23~04~02~18~19~ck", "......"},
        {"~23~04~02~38~01~ck", "05"},  // reference current 0.5 nA
        {"~23~04~03~38~02~0F~ck", ""},
        {"~23~04~02~38~01~ck", "0F"},
        {"~23~04~02~38~19~ck", "32"},  // pulse amplitude 50 V
        {"~23~04~03~38~1A~0D~ck", ""},
        {"~23~04~02~38~19~ck", "0D"},
        {"~23~04~02~38~1F~ck", "0A"},  // pulse width 1 µs
        {"~23~04~03~38~20~05~ck", ""},
        {"~23~04~02~38~1F~ck", "05"},
        {"~23~04~02~38~1E~ck", "........"},
        {"~23~04~02~38~1D~ck", "........"},
        {"~23~04~02~38~0B~ck", "........"},
        {"~23~04~02~38~25~ck", "0000"},
        {"~23~04~03~38~26~02~ck", kRefused},  // no command 2
        {"~23~04~03~38~26~07~ck", ""},
        {"~23~04~02~38~25~ck", "0701"},  // command 7 running
        {"~23~04~03~38~17~04~ck", kRefused},
        {"~23~04~02~38~21~ck", kRefused},
    });
}

TEST_F(DetectorCommands, Tcd) {
    Run({
        {"~23~08~04~20~02~00C8~ck", ""},  // helium 2 ml/min
        {"~23~08~02~20~01~ck", "00C8"},
        {"~23~08~02~28~01~ck", kRefused},
        {"~23~08~02~18~07~ck", "00.."},  // whole degrees in two bytes
        {"~23~08~04~18~09~0032~ck", ""},
        {"~23~08~02~18~08~ck", "0032"},
        {"~23~08~02~38~0B~ck", "........"},
        {"~23~08~02~38~19~ck", "........"},
        {"~23~08~03~38~17~04~ck", kRefused},
        {"~23~08~02~38~1E~ck", kRefused},
    });
}

TEST_F(DetectorCommands, FpdAndItsSecondZone) {
    Run({
        {"~23~0A~04~28~02~9C40~ck", ""},  // air 400 ml/min
        {"~23~0A~02~28~01~ck", "9C40"},
        {"~23~0A~02~30~01~ck", kRefused},  // two channels
        {"~23~0A~02~20~08~ck", kRefused},
        {"~23~0A~05~18~32~008DDB~ck", ""},  // zone 2 at 90 °C
        {"~23~0A~02~18~31~ck", "008DDB"},
        {"~23~0A~02~18~01~ck", "007A52"},  // zone 1 keeps its own
        {"~23~0A~03~18~34~01~ck", ""},
        {"~23~0A~02~18~33~ck", "01"},
        {"~23~0A~02~18~03~ck", "00"},
        {"~23~0A~02~18~37~ck", "......"},
        {"~23~0A~04~18~39~FFE2~ck", ""},  // zone 2 offset -0.3 °C
        {"~23~0A~02~38~08~ck", "FFE2"},   // read back in the signal group
        {"~23~0A~02~18~08~ck", "0000"},   // zone 1's offset
        {"~23~0A~02~18~38~ck", kRefused},
        {"~23~0A~04~18~45~000A~ck", ""},
        {"~23~0A~02~18~44~ck", "000A"},
        {"~23~0A~04~18~47~0064~ck", ""},
        {"~23~0A~02~18~46~ck", "0064"},
        {"~23~0A~02~18~14~ck", "0000"},
        {"~23~0A~07~38~18~01~3DCCCCCD~ck", ""},
        {"~23~0A~03~38~17~01~ck", "013DCCCCCD"},
        {"~23~0A~02~38~19~ck", "........"},
    });
}

TEST_F(DetectorCommands, Pdd) {
    Run({
        {"~23~0C~05~18~02~008DDB~ck", ""},
        {"~23~0C~02~18~01~ck", "008DDB"},
        {"~23~0C~02~18~07~ck", "......"},
        {"~23~0C~04~18~17~0064~ck", ""},
        {"~23~0C~02~18~16~ck", "0064"},
        {"~23~0C~02~18~08~ck", kRefused},  // no heater offset
        {"~23~0C~04~18~09~0032~ck", kRefused},
        {"~23~0C~02~18~19~ck", kRefused},  // no manifold sensor
        {"~23~0C~02~20~01~ck", kRefused},  // no gas
        {"~23~0C~03~20~17~00~ck", kRefused},
        {"~23~0C~02~38~0B~ck", "........"},
        {"~23~0C~07~38~18~04~3F800000~ck", ""},
        {"~23~0C~03~38~17~04~ck", "043F800000"},
    });
}

TEST_F(DetectorCommands, Gdi) {
    Run({
        {"~23~0E~05~20~02~001388~ck", ""},  // 50 ml/min in three bytes
        {"~23~0E~02~20~01~ck", "001388"},
        {"~23~0E~04~20~02~1388~ck", kRefused},
        {"~23~0E~05~28~22~001388~ck", ""},  // parameter C 50
        {"~23~0E~02~28~21~ck", "001388"},
        {"~23~0E~02~20~21~ck", "000000"},
        {"~23~0E~03~30~20~01~ck", ""},  // parameter D
        {"~23~0E~02~30~1F~ck", "01"},
        {"~23~0E~02~22~1F~ck", kRefused},  // the template's literal group is never sent
        {"~23~0E~02~28~08~ck", "......"},
        {"~23~0E~02~18~27~ck", "0106F3"},  // temperature parameter 400 °C
        {"~23~0E~05~18~28~0091C3~ck", ""},
        {"~23~0E~02~18~27~ck", "0091C3"},
        {"~23~0E~03~38~22~02~ck", ""},  // 1 V range
        {"~23~0E~02~38~21~ck", "02"},
        {"~23~0E~03~38~22~03~ck", ""},  // no such range: kept
        {"~23~0E~02~38~21~ck", "02"},
        {"~23~0E~02~38~23~ck", "3F800000"},  // scale 1
        {"~23~0E~02~38~25~ck", "00000000"},  // offset 0
        {"~23~0E~02~38~0B~ck", "........"},
        {"~23~0E~02~38~19~ck", "........"},
        {"~23~0E~03~38~17~04~ck", kRefused},  // no polynomial
        {"~23~0E~02~18~19~ck", "......"},
    });
}

}  // namespace
}  // namespace benchcal::sim::testing
