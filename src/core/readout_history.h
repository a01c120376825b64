#pragma once
// The readings a window shows, kept for the last minutes so that its plot
// shows drift and settling: named series of (seconds since the window
// opened, value), in the order they were first read.
#include <string>
#include <utility>
#include <vector>

namespace benchcal {

// How far back a window's plot reaches.
inline constexpr double kReadoutHistorySeconds = 300;

class ReadoutHistory {
public:
    using Points = std::vector<std::pair<double, double>>;
    struct Series {
        std::string name;
        Points points;
    };

    explicit ReadoutHistory(double keepSeconds = kReadoutHistorySeconds) : keepSeconds_(keepSeconds) {}

    // Time 0 of the series; earlier readings are dropped.
    void Begin(double secondsOfDay);
    // A reading taken at secondsOfDay (a day boundary since Begin counts as
    // time going on). Readings older than the kept minutes are dropped.
    void Add(const std::string& series, double secondsOfDay, double value);

    const std::vector<Series>& All() const { return series_; }
    // nullptr when the series has no reading yet.
    const Points* Find(const std::string& series) const;

private:
    double Elapsed(double secondsOfDay) const;

    double keepSeconds_;
    double origin_ = 0;
    std::vector<Series> series_;
};

}  // namespace benchcal
