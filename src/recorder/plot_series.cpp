#include "recorder/plot_series.h"

#include <algorithm>

namespace benchcal {

PlotSeries::PlotSeries(std::size_t limit) : limit_(std::max<std::size_t>(limit, 2)) {
    kept_.reserve(limit_ + 1);
}

void PlotSeries::Add(double x, double y) {
    newest_ = {x, y};
    if (seen_++ % stride_ != 0)
        return;
    kept_.push_back(newest_);
    if (kept_.size() <= limit_)
        return;
    // Keep the points at even places; the next kept one is then a whole
    // new stride after the last.
    std::size_t to = 0;
    for (std::size_t from = 0; from < kept_.size(); from += 2)
        kept_[to++] = kept_[from];
    kept_.resize(to);
    stride_ *= 2;
}

std::vector<PlotSeries::Point> PlotSeries::Points() const {
    std::vector<Point> points(kept_);
    if (seen_ > 0 && (points.empty() || points.back() != newest_))
        points.push_back(newest_);
    return points;
}

}  // namespace benchcal
