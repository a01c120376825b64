/*
 * Fits least-squares polynomials. FitPolynomial builds the normal equations and SolveLinearSystem
 * solves them in place, finding a non-zero pivot and then eliminating that column for each row in
 * turn. FormatAdPolynomial gives the converter polynomial's one-line report text.
 */
#include "detectors/curve_fit.h"

#include <cmath>
#include <utility>

#include "core/numtext.h"

namespace benchcal {

namespace {

// Requires n rows of n + 1 columns each; an empty matrix fails.
bool IsSquarePlusOne(const WorkingMatrix& matrix) {
    if (matrix.empty())
        return false;
    for (const std::vector<double>& row : matrix)
        if (row.size() != matrix.size() + 1)
            return false;
    return true;
}

// A zero pivot takes the first row below it whose entry in the column is
// not zero; false when there is none.
bool FindPivot(WorkingMatrix& matrix, std::size_t i) {
    if (matrix[i][i] != 0)
        return true;
    for (std::size_t j = i + 1; j < matrix.size(); ++j) {
        if (matrix[j][i] == 0)
            continue;
        // Swapping from column i on is enough, because both rows are already zero in every earlier
        // column.
        for (std::size_t column = i; column < matrix[i].size(); ++column)
            std::swap(matrix[i][column], matrix[j][column]);
        return true;
    }
    return false;
}

void Eliminate(WorkingMatrix& matrix, std::size_t i) {
    const std::size_t columns = matrix[i].size();
    const double pivot = matrix[i][i];
    for (std::size_t column = i; column < columns; ++column)
        matrix[i][column] /= pivot;
    for (std::size_t k = 0; k < matrix.size(); ++k) {
        if (k == i)
            continue;
        const double factor = matrix[k][i];
        // Row i is zero before column i, so subtracting over all columns changes only column i and
        // those after it.
        for (std::size_t column = 0; column < columns; ++column)
            matrix[k][column] -= factor * matrix[i][column];
    }
}

}  // namespace

std::optional<std::vector<double>> SolveLinearSystem(WorkingMatrix& matrix) {
    if (!IsSquarePlusOne(matrix))
        return std::nullopt;
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        if (!FindPivot(matrix, i))
            return std::nullopt;
        Eliminate(matrix, i);
    }
    std::vector<double> solution;
    solution.reserve(matrix.size());
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        // After elimination the right-hand column holds the solution, c0 first.
        const double value = matrix[i][matrix.size()];
        if (!std::isfinite(value))
            return std::nullopt;
        solution.push_back(value);
    }
    return solution;
}

std::optional<std::vector<double>> FitPolynomial(std::span<const double> x, std::span<const double> y, int order) {
    if (order < 0 || x.size() != y.size())
        return std::nullopt;
    const auto size = static_cast<std::size_t>(order) + 1;
    WorkingMatrix matrix(size, std::vector<double>(size + 1, 0.0));
    // Row j sums y·x^j on the right and x^(j+k) in column k. For the points (0, 1) and (1, 3) at
    // order 1 the rows are [2, 1 | 4] and [1, 1 | 3], which give c0 = 1 and c1 = 2.
    for (std::size_t j = 0; j < size; ++j) {
        for (std::size_t point = 0; point < x.size(); ++point)
            matrix[j][size] += y[point] * std::pow(x[point], static_cast<double>(j));
        for (std::size_t k = 0; k < size; ++k)
            for (std::size_t point = 0; point < x.size(); ++point)
                matrix[j][k] += std::pow(x[point], static_cast<double>(j + k));
    }
    // With no points every entry is zero, so the first pivot search fails and nothing is returned.
    return SolveLinearSystem(matrix);
}

std::string FormatAdPolynomial(const AdPolynomial& coefficients) {
    std::string text = "A/D Poly: ";
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        std::string number = Str(coefficients[i]);
        // Only one leading blank is removed.
        if (!number.empty() && number.front() == ' ')
            number.erase(0, 1);
        text += "X^" + std::to_string(i) + "=" + number + "  ";
    }
    return text;
}

}  // namespace benchcal
