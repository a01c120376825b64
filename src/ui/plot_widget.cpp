#include "ui/plot_widget.h"

#include <QAreaSeries>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace benchcal {

namespace {

const QString kReading = QStringLiteral("Reading");

// One colour a line, in the order the lines are made.
const QColor kColours[] = {QColor(30, 90, 200),  QColor(200, 80, 30),  QColor(40, 150, 60),
                           QColor(140, 60, 170), QColor(190, 150, 20), QColor(20, 150, 160),
                           QColor(200, 50, 120), QColor(90, 90, 90)};

// The step between time marks: round seconds, at most about eight marks.
double TimeStep(double span) {
    constexpr double kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
    for (double step : kSteps)
        if (span / step <= 8)
            return step;
    return std::ceil(span / 8 / 3600) * 3600;
}

}  // namespace

PlotWidget::PlotWidget(QWidget* parent)
    : QChartView(parent),
      axisX_(new QValueAxis),
      bandLow_(new QLineSeries),
      bandHigh_(new QLineSeries),
      band_(new QAreaSeries(bandHigh_, bandLow_)) {
    auto* chart = new QChart;
    chart->legend()->setVisible(false);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));
    axisX_->setTitleText(QStringLiteral("s"));
    axisX_->setLabelFormat(QStringLiteral("%g"));
    axisX_->setTickType(QValueAxis::TicksDynamic);
    axisX_->setTickAnchor(0);
    chart->addAxis(axisX_, Qt::AlignBottom);
    band_->setName(QStringLiteral("band"));
    band_->setColor(QColor(80, 160, 80, 60));
    band_->setBorderColor(QColor(80, 160, 80, 120));
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(140);
}

QValueAxis* PlotWidget::Axis(const QString& unit) {
    for (const auto& [name, axis] : axesY_)
        if (name == unit)
            return axis;
    auto* axis = new QValueAxis;
    axis->setTitleText(unit);
    axis->setLabelFormat(QStringLiteral("%g"));
    chart()->addAxis(axis, axesY_.size() % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
    axesY_.emplace_back(unit, axis);
    return axis;
}

QLineSeries* PlotWidget::Line(const QString& name, const LineStyle& style) {
    if (const auto found = lines_.find(name); found != lines_.end())
        return found->second;
    auto* series = new QLineSeries;
    series->setName(name);
    const auto colourOf = lines_.find(style.colourOf);
    QPen pen(colourOf != lines_.end() ? colourOf->second->pen().color()
                                      : kColours[ownColours_++ % std::size(kColours)]);
    pen.setWidthF(style.dashed ? 1.5 : 2);
    if (style.dashed)
        pen.setStyle(Qt::DashLine);
    series->setPen(pen);
    series->setPointsVisible(style.markPoints);
    series->setMarkerSize(5);
    chart()->addSeries(series);
    series->attachAxis(axisX_);
    series->attachAxis(Axis(style.unit));
    lines_[name] = series;
    unitOf_[name] = style.unit;
    for (QLegendMarker* marker : chart()->legend()->markers(series))
        marker->setVisible(style.inLegend);
    return series;
}

void PlotWidget::SetLine(const QString& name, const Points& points, const LineStyle& style) {
    QList<QPointF> list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const auto& [x, y] : points)
        list.append(QPointF(x, y));
    Line(name, style)->replace(list);
    FitAxes();
}

void PlotWidget::SetBand(double low, double high, double fromX, double toX, const QString& unit) {
    if (low > high) {
        band_->setVisible(false);
        return;
    }
    if (!bandAttached_ || bandUnit_ != unit) {
        if (!bandAttached_) {
            chart()->addSeries(band_);
            band_->attachAxis(axisX_);
        } else {
            band_->detachAxis(Axis(bandUnit_));
        }
        band_->attachAxis(Axis(unit));
        bandUnit_ = unit;
        bandAttached_ = true;
    }
    bandLow_->replace(QList<QPointF>{{fromX, low}, {toX, low}});
    bandHigh_->replace(QList<QPointF>{{fromX, high}, {toX, high}});
    band_->setVisible(true);
    // A band explains itself; the legend names the lines.
    for (QLegendMarker* marker : chart()->legend()->markers(band_))
        marker->setVisible(false);
    FitAxes();
}

void PlotWidget::SetLegendVisible(bool visible) { chart()->legend()->setVisible(visible); }

int PlotWidget::PointCount(const QString& name) const {
    const auto found = lines_.find(name);
    return found == lines_.end() ? 0 : static_cast<int>(found->second->count());
}

bool PlotWidget::HasBand() const { return bandAttached_ && band_->isVisible(); }

bool PlotWidget::IsDashed(const QString& name) const {
    const auto found = lines_.find(name);
    return found != lines_.end() && found->second->pen().style() == Qt::DashLine;
}

QStringList PlotWidget::Units() const {
    QStringList units;
    for (const auto& [unit, axis] : axesY_)
        units.append(unit);
    return units;
}

void PlotWidget::FitAxes() {
    constexpr double kMax = std::numeric_limits<double>::max();
    double minX = kMax, maxX = -kMax;
    struct Range {
        double low = kMax, high = -kMax;
    };
    std::map<QString, Range> ranges;
    const auto take = [&](const QLineSeries* series, const QString& unit) {
        Range& range = ranges[unit];
        for (const QPointF& p : series->points()) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            range.low = std::min(range.low, p.y());
            range.high = std::max(range.high, p.y());
        }
    };
    for (const auto& [name, series] : lines_)
        take(series, unitOf_[name]);
    if (HasBand()) {
        take(bandLow_, bandUnit_);
        take(bandHigh_, bandUnit_);
    }
    if (minX > maxX)
        return;
    axisX_->setRange(minX, std::max(maxX, minX + 1));
    // Seconds marked at round steps, whatever the range's ends.
    axisX_->setTickInterval(TimeStep(maxX - minX));
    for (const auto& [unit, axis] : axesY_) {
        const Range& range = ranges[unit];
        if (range.low > range.high)
            continue;
        // A flat line still gets some height, so that its noise shows.
        const double margin = std::max((range.high - range.low) * 0.1, 1e-3 + std::abs(range.high) * 1e-4);
        axis->setRange(range.low - margin, range.high + margin);
        axis->applyNiceNumbers();
        // Large values (a frequency in hertz) in full rather than as powers of ten.
        const bool large = std::max(std::abs(axis->min()), std::abs(axis->max())) >= 1e5;
        axis->setLabelFormat(large ? QStringLiteral("%.0f") : QStringLiteral("%g"));
    }
}

void ShowWaitTrace(PlotWidget& plot, const Session::WaitTrace& trace) {
    plot.SetLine(kReading, trace.points);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(trace.samples, 0)),
                                                trace.points.size());
    if (!trace.active || n == 0) {
        plot.SetBand(1, 0, 0, 0);
        return;
    }
    double sum = 0;
    for (std::size_t i = trace.points.size() - n; i < trace.points.size(); ++i)
        sum += trace.points[i].second;
    const double mean = sum / static_cast<double>(n);
    plot.SetBand(mean - trace.tolerance, mean + trace.tolerance, trace.points[trace.points.size() - n].first,
                 trace.points.back().first);
}

}  // namespace benchcal
