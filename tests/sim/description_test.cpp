/*
 * Checks how VirtualBench turns a JSON bench description into a bench or refuses it. Load takes
 * the text and LoadFile a path; both return something false on refusal and fill the errors vector
 * with messages that locate each problem by its path in the JSON, such as modules[1].kind.
 * Problems are gathered across the whole description, long lists are cut to Problems::kShown plus
 * a count line, and an over-size input is refused unparsed. The shipped bench files are also
 * loaded and their modules checked by position or address.
 */
#include "core/clock.h"
#include "sim/virtual_bench.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace benchcal::sim {
namespace {

// One refused description: what names the case and becomes its test name, and json is the text
// handed to Load.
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
    // All messages are joined with newlines so that one search finds the expected text, whichever
    // message carries it.
    std::string all;
    for (const auto& e : errors)
        all += e + "\n";
    EXPECT_NE(all.find(GetParam().expected), std::string::npos) << all;
}

// The cases cover syntax, top-level shape, kinds, positions, unknown fields, value types, lengths,
// faults, the jig and instrument links, one fault per description.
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
        BadBench{"unknown board fault", R"({"faults": {"boardReadReplies": "noisy"}})",
                 "faults.boardReadReplies: unknown kind \"noisy\""},
        BadBench{"unknown flow meter", R"({"instruments": {"flowMeter": {"link": "x", "model": "ADM9"}}})",
                 "instruments.flowMeter.model: unknown flow meter"},
        BadBench{"two of a kind in one detector position",
                 R"({"modules": [{"position": "front detector", "kind": "FID"},
                                 {"position": "front detector", "kind": "NPD"},
                                 {"position": "front detector", "kind": "FID"}]})",
                 "modules[2].position: \"front detector\" is already taken by modules[0]"},
        BadBench{"a part the kind has not",
                 R"({"modules": [{"position": "front detector", "kind": "FID", "cell": {"slope": 9000}}]})",
                 "modules[0].cell: the FID has no such part"},
        BadBench{"a gas the kind has not",
                 R"({"modules": [{"position": "back detector", "kind": "TCD", "leaks": {"air": 1}}]})",
                 "modules[0].leaks.air: unknown field"},
        BadBench{"a dead cell without an ECD",
                 R"({"modules": [{"position": "front detector", "kind": "FID"}],
                     "faults": {"deadEcdCells": ["front detector"]}})",
                 "faults.deadEcdCells: no ECD sits in \"front detector\""},
        BadBench{"a leaking valve on a channel the module has not",
                 R"({"modules": [{"position": "back detector", "kind": "ECD"}],
                     "faults": {"leakingValves": [{"position": "back detector", "channel": 3, "flow": 2}]}})",
                 "modules[0]: faults.leakingValves: the ECD has no gas channel 3"},
        BadBench{"a named detector position without a detector",
                 R"({"modules": [{"position": "front detector", "kind": "FID"}],
                     "jig": {"connectedDetector": "back detector"}})",
                 "jig.connectedDetector: no detector sits in \"back detector\""}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_': "not an object" gives not_an_object. The cast keeps isalnum away from
        // negative char values.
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
    // Two faults in two different modules give exactly two messages, so checking goes on past the
    // first fault.
    EXPECT_EQ(errors.size(), 2u);
}

// Builds a description with count SSL modules all claiming one position. A comma goes before every
// module but the first, so ModulesIn("front inlet", 3) gives a valid list of three.
std::string ModulesIn(const std::string& position, int count) {
    std::string json = R"({"modules": [)";
    for (int i = 0; i < count; ++i)
        json += (i > 0 ? "," : "") + std::string(R"({"position": ")") + position + R"(", "kind": "SSL"})";
    return json + "]}";
}

TEST(BenchDescription, EachDuplicateIsReportedOnceAgainstTheFirstHolder) {
    VirtualClock clock;
    std::vector<std::string> errors;
    EXPECT_FALSE(VirtualBench::Load(ModulesIn("front inlet", 3), clock, errors));
    // Each later holder is reported against modules[0], the first holder, not against the module
    // just before it.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "modules[1].position: \"front inlet\" is already taken by modules[0]",
                          "modules[2].position: \"front inlet\" is already taken by modules[0]"}));
}

TEST(BenchDescription, ManyProblemsAreCutShortAndCounted) {
    constexpr int kModules = 5000;
    VirtualClock clock;
    std::vector<std::string> errors;
    EXPECT_FALSE(VirtualBench::Load(ModulesIn("front inlet", kModules), clock, errors));
    // 5000 modules in one place give 4999 duplicates. Only Problems::kShown are listed, starting
    // at modules[1], so the last one shown names modules[kShown], and one more line counts the
    // rest: 4999 - kShown.
    ASSERT_EQ(errors.size(), Problems::kShown + 1);
    EXPECT_EQ(errors[Problems::kShown - 1], "modules[" + std::to_string(Problems::kShown) +
                                                "].position: \"front inlet\" is already taken by modules[0]");
    EXPECT_EQ(errors.back(), "… and " + std::to_string(kModules - 1 - Problems::kShown) + " more problems");
}

TEST(BenchDescription, AnOverLargeDescriptionIsRefusedUnparsed) {
    benchcal::testing::TempFolder folder;
    // Valid JSON either way: only the size decides.
    const std::string largest = "{}" + std::string(Bench::kMaxDescriptionBytes - 2, ' ');
    folder.Write("largest.json", largest);
    folder.Write("larger.json", largest + " ");
    VirtualClock clock;
    std::vector<std::string> errors;
    EXPECT_TRUE(VirtualBench::LoadFile(folder.File("largest.json"), clock, errors));
    EXPECT_FALSE(VirtualBench::LoadFile(folder.File("larger.json"), clock, errors));
    const std::string tooLarge = "bench description too large: more than 1048576 bytes, refused unread";
    // LoadFile puts the path and a colon before the message, and after both calls errors holds
    // only that one line.
    EXPECT_EQ(errors, std::vector<std::string>{folder.File("larger.json") + ": " + tooLarge});
    // Load refuses the same text without a path prefix. Its single message replaces the LoadFile
    // message already in errors instead of adding to it.
    EXPECT_FALSE(VirtualBench::Load(largest + " ", clock, errors));
    EXPECT_EQ(errors, std::vector<std::string>{tooLarge});
}

TEST(BenchDescription, TheBuiltInBenchIsTheShippedFile) {
    std::ifstream file(DEFAULT_BENCH_FILE);
    std::stringstream text;
    text << file.rdbuf();
    // The file on disk must match DefaultDescription byte for byte, so changing one without the
    // other fails here.
    EXPECT_EQ(text.str(), Bench::DefaultDescription());

    VirtualClock clock;
    auto bench = VirtualBench::Default(clock);
    ASSERT_TRUE(bench);
    // All eight positions must be filled, three of them are checked for their kind, and exactly
    // four serial instruments are present.
    for (const char* position : {"front inlet", "back inlet", "front detector", "back detector", "aux pressure 1",
                                 "aux pressure 2", "aux temperature 1", "aoi"})
        EXPECT_TRUE(bench->GetBench().ModuleIn(position)) << position;
    EXPECT_EQ(bench->GetBench().ModuleIn("front inlet")->Kind(), "SSL");
    EXPECT_EQ(bench->GetBench().ModuleIn("back inlet")->Kind(), "PTV");
    EXPECT_EQ(bench->GetBench().ModuleIn("back detector")->Kind(), "ECD");
    EXPECT_EQ(bench->SerialInstruments().size(), 4u);
}

TEST(BenchDescription, TheDetectorBenchHoldsTheOtherFiveKinds) {
    VirtualClock clock;
    std::vector<std::string> errors;
    auto bench = VirtualBench::LoadFile(DETECTOR_BENCH_FILE, clock, errors);
    ASSERT_TRUE(bench) << (errors.empty() ? "" : errors.front());
    const std::pair<std::uint8_t, const char*> kinds[] = {
        {0x06, "NPD"}, {0x0A, "FPD"}, {0x0E, "GDI"}, {0x09, "TCD"}, {0x0D, "PDD"}};
    for (const auto& [address, kind] : kinds) {
        // ModuleAt looks a module up by its address, where ModuleIn uses a position name. Each
        // listed address must hold a module of the paired kind.
        ASSERT_TRUE(bench->GetBench().ModuleAt(address)) << kind;
        EXPECT_EQ(bench->GetBench().ModuleAt(address)->Kind(), kind);
    }
}

TEST(BenchDescription, TheOvenAndInterfaceBenchesHoldTheirModule) {
    const std::pair<const char*, const char*> benches[] = {{OVEN_BENCH_FILE, "oven"}, {AOI_BENCH_FILE, "aoi"}};
    for (const auto& [file, position] : benches) {
        // A fresh clock and error list for each file keep one load from affecting the other.
        VirtualClock clock;
        std::vector<std::string> errors;
        auto bench = VirtualBench::LoadFile(file, clock, errors);
        ASSERT_TRUE(bench) << file << ": " << (errors.empty() ? "" : errors.front());
        EXPECT_TRUE(bench->GetBench().ModuleIn(position)) << file;
    }
}

}  // namespace
}  // namespace benchcal::sim
