#pragma once
// Least-squares polynomial fit for the detector signal converters, and the
// one-line text of a converter polynomial that the detector reports show.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace benchcal {

// The five coefficients c0 … c4 of a converter polynomial, constant term
// first, as the module keeps them.
inline constexpr int kAdCoefficientCount = 5;
using AdPolynomial = std::array<float, kAdCoefficientCount>;

// Rows of the normal equations: n + 1 rows of n + 2 columns, the last
// column the right-hand side.
using WorkingMatrix = std::vector<std::vector<double>>;

// Gauss–Jordan elimination in place. A row is swapped in only for a pivot
// that is exactly zero (the first row below with a non-zero entry), never
// for size. Nothing when a pivot stays zero (the points do not determine
// the polynomial), when the matrix is not n + 1 by n + 2, or when a
// solution value is not a finite number.
std::optional<std::vector<double>> SolveLinearSystem(WorkingMatrix& matrix);

// Coefficients c0 … cn of y ≈ c0 + c1·x + … + cn·x^n; nothing when the
// lists differ in length or the system is singular.
std::optional<std::vector<double>> FitPolynomial(std::span<const double> x, std::span<const double> y, int order);

// "A/D Poly: X^0=1  X^1=.5  X^2=0  X^3=0  X^4=0  ": each coefficient as the
// program's number text without its leading blank, two blanks after each.
std::string FormatAdPolynomial(const AdPolynomial& coefficients);

}  // namespace benchcal
