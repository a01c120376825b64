#include "core/clock.h"
#include "sim/virtual_bench.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace benchcal::sim {
namespace {

struct BadBench {
    const char* what;
    const char* json;
    const char* expected;  // must appear in one of the messages
};
// Test listings name the case, not its bytes.
void PrintTo(const BadBench& c, std::ostream* os) { *os << c.what; }

class RefusedDescriptions : public ::testing::TestWithParam<BadBench> {};

TEST_P(RefusedDescriptions, NameThePlaceAndBuildNothing) {
    VirtualClock clock;
    std::vector<std::string> errors;
    EXPECT_FALSE(VirtualBench::Load(GetParam().json, clock, errors));
    ASSERT_FALSE(errors.empty());
    std::string all;
    for (const auto& e : errors)
        all += e + "\n";
    EXPECT_NE(all.find(GetParam().expected), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Bench, RefusedDescriptions,
    ::testing::Values(
        BadBench{"malformed", "{\n  \"modules\": [\n    { \"kind\": \"SSL\" \n  ]\n}", "bench description, line 4"},
        BadBench{"not an object", "[1, 2]", "must be a JSON object"},
        BadBench{"unknown kind",
                 R"({"modules": [{"position": "front inlet", "kind": "SSL"},
                                 {"position": "back detector", "kind": "XYZ"}]})",
                 "modules[1].kind: unknown kind \"XYZ\""},
        BadBench{"two in one position",
                 R"({"modules": [{"position": "front inlet", "kind": "SSL"},
                                 {"position": "front inlet", "kind": "PTV"}]})",
                 "modules[1].position: \"front inlet\" is already taken by modules[0]"},
        BadBench{"kind in the wrong position",
                 R"({"modules": [{"position": "front inlet", "kind": "FID"}]})",
                 "modules[0].kind: FID cannot sit in the position \"front inlet\""},
        BadBench{"unknown position",
                 R"({"modules": [{"position": "middle inlet", "kind": "SSL"}]})",
                 "modules[0].position: unknown position \"middle inlet\""},
        BadBench{"misspelt setting",
                 R"({"modules": [{"position": "front inlet", "kind": "SSL",
                                  "channels": {"split": {"gian": 1.03}}}]})",
                 "modules[0].channels.split.gian: unknown field"},
        BadBench{"setting out of range",
                 R"({"modules": [{"position": "front inlet", "kind": "SSL",
                                  "channels": {"split": {"gain": "high"}}}]})",
                 "modules[0].channels.split.gain: must be a number"},
        BadBench{"serial too long",
                 R"({"modules": [{"position": "aoi", "kind": "AOI", "serial": "1234567890123"}]})",
                 "modules[0].serial: longer than 12 characters"},
        BadBench{"silent position without module",
                 R"({"modules": [], "faults": {"silentPositions": ["back inlet"]}})",
                 "faults.silentPositions: no module sits in \"back inlet\""},
        BadBench{"instrument without link", R"({"instruments": {"flowMeter": {"model": "ADM2000"}}})",
                 "instruments.flowMeter.link: is needed"},
        BadBench{"two instruments on one device",
                 R"({"instruments": {"pressureMeter": {"link": "/dev/ttyUSB2"}, "flowMeter": {"link": "ttyUSB2"}}})",
                 "instruments.flowMeter: link: the same name as pressureMeter"},
        BadBench{"unknown flow meter", R"({"instruments": {"flowMeter": {"link": "x", "model": "ADM9"}}})",
                 "instruments.flowMeter.model: unknown flow meter"}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(BenchDescription, EveryProblemIsReportedAtOnce) {
    VirtualClock clock;
    std::vector<std::string> errors;
    EXPECT_FALSE(VirtualBench::Load(R"({"modules": [{"position": "front inlet", "kind": "NOPE"},
                                                     {"position": "aoi", "kind": "AOI", "colour": "red"}]})",
                                    clock, errors));
    EXPECT_EQ(errors.size(), 2u);
}

TEST(BenchDescription, TheBuiltInBenchIsTheShippedFile) {
    std::ifstream file(DEFAULT_BENCH_FILE);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), Bench::DefaultDescription());

    VirtualClock clock;
    auto bench = VirtualBench::Default(clock);
    ASSERT_TRUE(bench);
    for (const char* position : {"front inlet", "back inlet", "front detector", "back detector", "aux pressure 1",
                                 "aux pressure 2", "aux temperature 1", "aoi"})
        EXPECT_TRUE(bench->GetBench().ModuleIn(position)) << position;
    EXPECT_EQ(bench->GetBench().ModuleIn("front inlet")->Kind(), "SSL");
    EXPECT_EQ(bench->GetBench().ModuleIn("back inlet")->Kind(), "PTV");
    EXPECT_EQ(bench->GetBench().ModuleIn("back detector")->Kind(), "ECD");
    EXPECT_EQ(bench->SerialInstruments().size(), 4u);
}

}  // namespace
}  // namespace benchcal::sim
