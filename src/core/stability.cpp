/*
 * Decides stability from a ring of n+1 cells by testing how far cells 1..n spread around their
 * mean. At most one sample counts per whole clock second, and that second is shared through the
 * session by every window.
 */
#include "core/stability.h"

#include <algorithm>
#include <cmath>

namespace benchcal {

namespace {
constexpr double kEmptyCell = -1e9;
}

void StabilityWindow::Clear(int n) {
    // Empty cells hold -1e9, so any empty cell in 1..n pushes the spread far past tolerance. Index
    // 0 puts the next sample in cell 1.
    cells_.assign(static_cast<std::size_t>(std::max(1, n)) + 1, kEmptyCell);
    index_ = 0;
}

bool IsStable(Session& session, double value, StabilityWindow& window, int n, double tolerance) {
    n = std::max(1, n);
    if (window.index_ < 0 || static_cast<int>(window.cells_.size()) != n + 1) {
        window.Clear(n);
        return false;
    }
    const int second = static_cast<int>(std::floor(session.clock.SecondsOfDay()));
    if (second == session.LastSampleSecond)
        return false;
    session.LastSampleSecond = second;
    // With n = 3 the index runs 1, 2, 3, 0, 1, so every fourth sample lands in cell 0 and is left
    // out of the test.
    window.index_ = window.index_ + 1 > n ? 0 : window.index_ + 1;
    window.cells_[window.index_] = value;

    // Cell 0 takes its turn in the ring but not in the test.
    double sum = 0;
    for (int i = 1; i <= n; ++i)
        sum += window.cells_[i];
    const double mean = sum / n;
    double spread = 0;
    for (int i = 1; i <= n; ++i)
        spread = std::max(spread, std::fabs(window.cells_[i] - mean));
    return spread <= tolerance;
}

}  // namespace benchcal
