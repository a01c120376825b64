// The least-squares fit of the converter polynomial and its report text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "detectors/curve_fit.h"

namespace benchcal {
namespace {

const std::vector<double> kSevenPoints{1, 1.5, 2, 2.5, 3, 3.5, 4};

std::vector<double> Apply(const std::vector<double>& x, double (*f)(double)) {
    std::vector<double> y;
    for (double value : x)
        y.push_back(f(value));
    return y;
}

double Evaluate(const std::vector<double>& c, double x) {
    double sum = 0;
    for (std::size_t i = c.size(); i-- > 0;)
        sum = sum * x + c[i];
    return sum;
}

TEST(FitPolynomial, StraightLineGivesItsTwoCoefficients) {
    const auto c = FitPolynomial(kSevenPoints, Apply(kSevenPoints, [](double x) { return 2 - 0.5 * x; }), 4);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->size(), 5u);
    const double expected[] = {2, -0.5, 0, 0, 0};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR((*c)[i], expected[i], 1e-9) << i;
}

// The normal equations reach 4^8 · 7: the coefficients come out only to
// rounding, the fitted curve through the points all the same.
TEST(FitPolynomial, FourthPowerThroughItsPoints) {
    const std::vector<double> y = Apply(kSevenPoints, [](double x) { return x * x * x * x; });
    const auto c = FitPolynomial(kSevenPoints, y, 4);
    ASSERT_TRUE(c);
    EXPECT_NEAR((*c)[4], 1, 1e-6);
    for (std::size_t i = 0; i < kSevenPoints.size(); ++i)
        EXPECT_NEAR(Evaluate(*c, kSevenPoints[i]), y[i], 1e-6 * y[i]) << kSevenPoints[i];
}

TEST(FitPolynomial, PointsThatCannotDetermineThePolynomialGiveNoCoefficients) {
    const std::vector<double> y{1, 2, 3, 4, 5, 6, 7};
    // Every x alike: after the first pivot the rest are exactly zero.
    EXPECT_FALSE(FitPolynomial(std::vector<double>(7, 2.0), y, 4));
    EXPECT_FALSE(FitPolynomial(std::vector<double>(7, 0.0), y, 4));
    EXPECT_FALSE(FitPolynomial({}, {}, 4));
    // Lists of different lengths, and numbers that make no finite sums.
    EXPECT_FALSE(FitPolynomial(kSevenPoints, std::vector<double>(6, 1.0), 4));
    std::vector<double> withNaN = kSevenPoints;
    withNaN[3] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(FitPolynomial(withNaN, y, 4));
    EXPECT_FALSE(FitPolynomial(std::vector<double>{1e300, 2e300, 3e300, 4e300, 5e300, 6e300, 7e300}, y, 4));
}

// A row comes in only for a pivot that is exactly zero, and never for a
// larger one: the module's coefficients must not depend on a better
// elimination than the one they were always computed with.
TEST(SolveLinearSystem, SwapsOnlyForAZeroPivot) {
    WorkingMatrix zeroPivot{{0, 1, 2}, {1, 0, 3}};
    EXPECT_EQ(SolveLinearSystem(zeroPivot), (std::vector<double>{3, 2}));

    WorkingMatrix tinyPivot{{1e-20, 1, 1}, {1, 1, 2}};
    const auto solution = SolveLinearSystem(tinyPivot);
    ASSERT_TRUE(solution);
    EXPECT_EQ((*solution)[0], 0.0);
    EXPECT_EQ((*solution)[1], 1.0);

    WorkingMatrix notSquare{{1, 2}, {3, 4}};
    EXPECT_FALSE(SolveLinearSystem(notSquare));
}

TEST(FormatAdPolynomial, NumberTextWithoutLeadingBlankAndTwoBlanksAfterEach) {
    EXPECT_EQ(FormatAdPolynomial({1, .5, 0, 0, 0}), "A/D Poly: X^0=1  X^1=.5  X^2=0  X^3=0  X^4=0  ");
    EXPECT_EQ(FormatAdPolynomial({-0.25f, 1.234568e-05f, 1234.567f, -3, 0.1f}),
              "A/D Poly: X^0=-.25  X^1=1.234568E-05  X^2=1234.567  X^3=-3  X^4=.1  ");
}

}  // namespace
}  // namespace benchcal
