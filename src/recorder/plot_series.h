#pragma once
// A line for a live plot that stays small however long a recording runs:
// when it holds more than its limit, every other point goes and from then
// on only every second (fourth, ...) point is kept. The newest point always
// shows, so the line ends where the recording is.
#include <cstddef>
#include <utility>
#include <vector>

namespace benchcal {

class PlotSeries {
public:
    using Point = std::pair<double, double>;

    explicit PlotSeries(std::size_t limit);

    void Add(double x, double y);
    // The kept points and the newest one, in order.
    std::vector<Point> Points() const;
    std::size_t Kept() const { return kept_.size(); }

private:
    std::size_t limit_;
    std::size_t stride_ = 1;
    std::size_t seen_ = 0;
    std::vector<Point> kept_;
    Point newest_{};
};

}  // namespace benchcal
