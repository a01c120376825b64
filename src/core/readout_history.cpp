/*
 * Keeps timed readings for each named series, measured from an origin set by Begin. Add turns a
 * time of day into elapsed seconds and appends the reading to its series, creating the series at
 * the end of the list. It then trims every series of points older than keepSeconds_ before the
 * newest reading.
 */
#include "core/readout_history.h"

#include <algorithm>

namespace benchcal {

namespace {
constexpr double kSecondsPerDay = 24 * 3600.0;
}  // namespace

void ReadoutHistory::Begin(double secondsOfDay) {
    origin_ = secondsOfDay;
    series_.clear();
}

double ReadoutHistory::Elapsed(double secondsOfDay) const {
    const double elapsed = secondsOfDay - origin_;
    // Begin at 86390 and a reading at 10 give -86380 + 86400 = 20 seconds.
    return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

void ReadoutHistory::Add(const std::string& series, double secondsOfDay, double value) {
    const double t = Elapsed(secondsOfDay);
    auto found = std::find_if(series_.begin(), series_.end(), [&](const Series& s) { return s.name == series; });
    if (found == series_.end()) {
        series_.push_back({series, {}});
        found = series_.end() - 1;
    }
    found->points.emplace_back(t, value);
    // All series are trimmed against the new reading's time, so one that stops receiving readings
    // empties. It stays in the list, and Find then returns its empty points rather than nullptr.
    for (Series& s : series_) {
        const auto firstKept = std::find_if(s.points.begin(), s.points.end(),
                                            [&](const auto& p) { return p.first >= t - keepSeconds_; });
        s.points.erase(s.points.begin(), firstKept);
    }
}

const ReadoutHistory::Points* ReadoutHistory::Find(const std::string& series) const {
    const auto found =
        std::find_if(series_.begin(), series_.end(), [&](const Series& s) { return s.name == series; });
    return found == series_.end() ? nullptr : &found->points;
}

}  // namespace benchcal
