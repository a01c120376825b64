// The detector's signal converter: the numbers of a fitting point and the
// linearity limits, and both procedures on the virtual bench with the
// bench's current and voltage source.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "detector_bench.h"
#include "detectors/ad_calibration.h"

namespace benchcal::testing {
namespace {

// The A/D part of a kind's detector profile.
const AdProfile& Ad(int kind) { return DetectorProfileOf(kind)->ad; }

// FID at 5 pA expects about 1,349,485. FitPointOf gives a ratio of expected over measured:
// 1,349,485 / 1,352,000 ≈ 0.998140 for both kinds. The x value differs: FID takes measured / 1e6 =
// 1.352, NPD takes expected / 1e6 = 1.349485.
TEST(AdNumbers, AFivePicoampPointGivesItsRatioAtTheXEachKindFits) {
    const double expected = ExpectedFrequency(Ad(detector_kind::kFid), 5);
    EXPECT_NEAR(expected, 1'349'485, 0.5);
    EXPECT_NEAR(ExpectedFrequency(Ad(detector_kind::kNpd), 1'000'000), 4'000'000, 1e-6);
    const AdFitPoint fid = FitPointOf(Ad(detector_kind::kFid), expected, 1'352'000);
    EXPECT_NEAR(fid.ratio, 0.998140, 5e-7);
    EXPECT_NEAR(fid.x, 1.352, 1e-12);
    const AdFitPoint npd = FitPointOf(Ad(detector_kind::kNpd), expected, 1'352'000);
    EXPECT_NEAR(npd.ratio, 0.998140, 5e-7);
    EXPECT_NEAR(npd.x, 1.349485, 5e-7);
}

// For FID point 3, 104.9 passes while 105.1 and 94.9 fail. NPD's point 3 still passes at 107.9,
// and GDI point 5 passes at 1049 but not at 1051, so each kind carries its own limits.
TEST(AdNumbers, EachPointIsJudgedAgainstItsKindsLimit) {
    struct Case {
        int kind;
        int point;
        double level;
        bool within;
    };
    for (const Case& c : {Case{detector_kind::kFid, 3, 104.9, true}, Case{detector_kind::kFid, 3, 105.1, false},
                          Case{detector_kind::kFid, 3, 94.9, false}, Case{detector_kind::kNpd, 3, 107.9, true},
                          Case{detector_kind::kNpd, 3, 108.1, false}, Case{detector_kind::kFid, 0, 2.29, true},
                          Case{detector_kind::kGdi, 5, 1049, true}, Case{detector_kind::kGdi, 5, 1051, false}}) {
        const AdProfile& ad = Ad(c.kind);
        EXPECT_EQ(LevelWithinLimit(ad, ad.points[static_cast<std::size_t>(c.point)], c.level), c.within)
            << c.kind << " point " << c.point << " at " << c.level;
    }
}

bool SourceOn(DetectorBench& b) { return b.bench->GetBench().Source().output; }

struct KindCase {
    const char* name;
    DetectorSetup setup;
};
// Names each parameter by its kind in gtest output.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class AdFitting : public ::testing::TestWithParam<KindCase> {};

// Fitting, then linearity, on one run. The source ends off after each. The coefficients read back
// from the module agree to a millionth, relative. Each measured frequency lies within 220 kHz of
// the expected one, and Ratio is expected over measured. Each level lies within its profile's
// limit, and the first point is set at 2.
TEST_P(AdFitting, WritesThePolynomialThatMakesTheLinearityPass) {
    DetectorBench b(GetParam().setup);
    DetectorRun run = b.Run();
    ASSERT_EQ(CalibrateAdFitting(run), 0) << b.session.StatusText;
    EXPECT_FALSE(SourceOn(b));
    const auto& ad = run.record.Ad;
    AdPolynomial written{};
    ASSERT_EQ(ReadAdPolynomial(*b.gc, b.kind, b.side, written), 0);
    // Each coefficient travels as the single of its seven-digit text.
    for (int i = 0; i < kAdCoefficientCount; ++i)
        EXPECT_NEAR(written[i], ad.Coefficients[i], 1e-6 * std::fabs(ad.Coefficients[i])) << i;
    for (int p = 1; p < 8; ++p) {
        EXPECT_NEAR(ad.MeasuredFrequency[p], ad.ExpectedFrequency[p], 220'000) << p;
        EXPECT_NEAR(ad.Ratio[p], ad.ExpectedFrequency[p] / ad.MeasuredFrequency[p], 1e-6) << p;
    }
    EXPECT_TRUE(run.record.AdValid);

    ASSERT_EQ(CheckAdLinearity(run), 0) << b.session.StatusText;
    EXPECT_TRUE(run.record.LinearityPassed);
    EXPECT_FALSE(SourceOn(b));
    for (int p = 0; p < 8; ++p) {
        EXPECT_FLOAT_EQ(ad.Limit[p], static_cast<float>(b.Profile().ad.points[p].limit));
        EXPECT_NEAR(ad.Level[p], ad.Set[p], ad.Limit[p]) << p;
    }
    EXPECT_EQ(ad.Set[0], 2);
}

// The NPD case runs on the back detector.
INSTANTIATE_TEST_SUITE_P(Kinds, AdFitting,
                         ::testing::Values(KindCase{"FID", DetectorOf("FID", "US1232030003")},
                                           KindCase{"NPD", DetectorOf("NPD", "US1242030011", "back detector")}),
                         [](const auto& info) { return std::string(info.param.name); });

// GDI reads its offset -1.2 and scale 0.9965 rather than fitting them. Point 0 has a set value and
// level of 0, and the set points run from 0.1 to 10,000.
TEST(AdLinearity, TheVoltageInputReadsItsOffsetAndScaleAndHasNoTwoPicoampPoint) {
    DetectorBench b(DetectorOf("GDI", "US1248030013"));
    DetectorRun run = b.Run();
    ASSERT_EQ(CheckAdLinearity(run), 0) << b.session.StatusText;
    const auto& ad = run.record.Ad;
    EXPECT_TRUE(run.record.LinearityPassed);
    EXPECT_FLOAT_EQ(ad.Coefficients[0], -1.2f);
    EXPECT_FLOAT_EQ(ad.Coefficients[1], 0.9965f);
    EXPECT_EQ(ad.Set[0], 0);
    EXPECT_EQ(ad.Level[0], 0);
    EXPECT_FLOAT_EQ(ad.Set[1], 0.1f);
    EXPECT_FLOAT_EQ(ad.Set[7], 10'000);
    EXPECT_NEAR(ad.Level[7], 10'000, 200);
}

TEST(AdLinearity, APointOutsideItsLimitStillFinishesTheCheck) {
    // Never fitted: the converter's own 14 kHz offset puts every level 7 % high.
    DetectorBench b(DetectorOf("FID", "US1232030003"));
    DetectorRun run = b.Run();
    // An out-of-limit point is a verdict, not an error code: the check returns 0, keeps AdValid,
    // and still measures the last point.
    EXPECT_EQ(CheckAdLinearity(run), 0) << b.session.StatusText;
    EXPECT_FALSE(run.record.LinearityPassed);
    EXPECT_TRUE(run.record.AdValid);
    EXPECT_GT(run.record.Ad.Level[3], 105);
    EXPECT_GT(run.record.Ad.Level[7], 0);
}

}  // namespace
}  // namespace benchcal::testing
