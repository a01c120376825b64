#pragma once
// The sliding-window test that decides a reading has settled: the last N
// samples (one per second at most, across the whole program) all lie within
// the tolerance of their mean.
#include "core/session.h"

#include <vector>

namespace benchcal {

class StabilityWindow {
public:
    // The next test starts a fresh window: it then needs N new samples.
    void Reset() { index_ = -1; }
    bool NeedsReset() const { return index_ < 0; }
    // Clears the window for tests of size n at once, so that the very next
    // sample already counts towards the N.
    void Clear(int n);

private:
    friend bool IsStable(Session&, double, StabilityWindow&, int, double);
    std::vector<double> cells_;
    int index_ = -1;
};

// A reset window is cleared over the whole size it is tested with, so no
// stale sample of an earlier wait can let this one pass.
bool IsStable(Session& session, double value, StabilityWindow& window, int n, double tolerance);

}  // namespace benchcal
