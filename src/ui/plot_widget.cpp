/*
 * A Qt Charts view holding named line series, a shaded band and labelled vertical marks, with its
 * axes refitted after every change. SetLine splits its points at NaN readings into runs. The first
 * run goes into the named series, and the rest go into piece series that share its pen and are
 * kept out of the legend. SetBand and SetMarks update their own series. All three end in FitAxes,
 * which collects the x range and the left and right y ranges over every series, sets ranges with
 * round tick steps, and then places the mark labels. resizeEvent places the labels again, because
 * their positions are in pixels.
 */
#include "ui/plot_widget.h"

#include <QAreaSeries>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QFontMetricsF>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace benchcal {

namespace {

// The name of the one line that ShowWaitTrace draws.
const QString kReading = QStringLiteral("Reading");

// Starts inverted, with low above high, so the first Take sets both ends and Empty tells whether
// nothing was taken.
struct Range {
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    void Take(double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool Empty() const { return low > high; }
};

// The range, with ticks at round steps (1, 2 or 5 times a power of ten),
// about five of them, so that the labels read "120" rather than "119.5".
void SetRange(QValueAxis* axis, double low, double high) {
    // Fixed ticks while the range changes: the old step over a range many
    // times wider would make the chart draw ticks by the hundred thousand.
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setRange(low, high);
    // Example: low 0 and high 120 give rough 24, power 10 and mantissa 2.4, so the step is 20 and
    // the ticks fall at 0, 20, … 120.
    const double rough = (high - low) / 5;
    // A zero or negative width keeps the fixed ticks set above, and the negated comparison also
    // catches NaN.
    if (!(rough > 0))
        return;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double mantissa = rough / power;
    const double step = power * (mantissa < 1.5 ? 1 : mantissa < 3.5 ? 2 : mantissa < 7.5 ? 5 : 10);
    // Anchoring at 0 puts the ticks on multiples of the step, not on the range's low end; a range
    // starting at 11.2 ticks at 20, 40 and so on.
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setTickType(QValueAxis::TicksDynamic);
}

void FitY(QValueAxis* axis, const Range& y) {
    if (y.Empty())
        return;
    // A flat line still gets some height, so that its noise shows.
    const double margin = std::max((y.high - y.low) * 0.1, 1e-3 + std::abs(y.high) * 1e-4);
    SetRange(axis, y.low - margin, y.high + margin);
    // Large values (a frequency in hertz) in full rather than as powers of ten.
    const bool large = std::max(std::abs(axis->min()), std::abs(axis->max())) >= 1e5;
    axis->setLabelFormat(large ? QStringLiteral("%.0f") : QStringLiteral("%g"));
}

}  // namespace

// The band is the area between bandHigh_ and bandLow_ on the left axis and starts hidden. The
// right axis exists from the start but stays hidden until some line asks for it.
PlotWidget::PlotWidget(QWidget* parent)
    : QChartView(parent),
      axisX_(new QValueAxis),
      axisY_(new QValueAxis),
      axisRight_(new QValueAxis),
      bandLow_(new QLineSeries),
      bandHigh_(new QLineSeries),
      band_(new QAreaSeries(bandHigh_, bandLow_)) {
    auto* chart = new QChart;
    chart->legend()->setVisible(false);
    chart->setMargins(QMargins(2, 2, 2, 2));
    axisX_->setTitleText(QStringLiteral("s"));
    for (QValueAxis* axis : {axisX_, axisY_, axisRight_})
        axis->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(axisX_, Qt::AlignBottom);
    chart->addAxis(axisY_, Qt::AlignLeft);
    chart->addAxis(axisRight_, Qt::AlignRight);
    axisRight_->setVisible(false);
    band_->setName(QStringLiteral("band"));
    band_->setColor(QColor(80, 160, 80, 60));
    band_->setBorderColor(QColor(80, 160, 80, 120));
    chart->addSeries(band_);
    band_->attachAxis(axisX_);
    band_->attachAxis(axisY_);
    band_->setVisible(false);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(140);
}

QValueAxis* PlotWidget::AxisY(PlotAxis axis) const { return axis == PlotAxis::Right ? axisRight_ : axisY_; }

QLineSeries* PlotWidget::Line(const QString& name, PlotAxis axis, const PlotLineLook& look) {
    // A name that already exists returns its series unchanged, so the axis and look passed on
    // later calls are ignored.
    if (const auto found = lines_.find(name); found != lines_.end())
        return found->second;
    // One colour a line, in the order the lines are made.
    static const QColor kColours[] = {QColor(30, 90, 200),  QColor(200, 80, 30), QColor(40, 150, 60),
                                      QColor(140, 60, 170), QColor(190, 150, 20), QColor(20, 150, 160),
                                      QColor(200, 50, 120), QColor(90, 90, 90)};
    auto* series = new QLineSeries;
    series->setName(name);
    const auto colourOf = lines_.find(look.colourOf);
    const bool borrowed = colourOf != lines_.end();
    // A borrowed colour does not advance ownColours_, so the next own-coloured line takes the next
    // palette entry, and after eight the palette repeats. A colourOf that names no existing line
    // gives the new line its own colour.
    QPen pen(borrowed ? colourOf->second->pen().color() : kColours[ownColours_++ % std::size(kColours)]);
    pen.setWidthF(2);
    if (look.dashed)
        pen.setStyle(Qt::DashLine);
    series->setPen(pen);
    series->setPointsVisible(look.markPoints);
    series->setMarkerSize(5);
    chart()->addSeries(series);
    series->attachAxis(axisX_);
    series->attachAxis(AxisY(axis));
    lines_[name] = series;
    if (borrowed)
        for (QLegendMarker* marker : chart()->legend()->markers(series))
            marker->setVisible(false);
    if (axis == PlotAxis::Right) {
        // Two quantities: the legend tells which line is which.
        axisRight_->setVisible(true);
        chart()->legend()->setVisible(true);
        chart()->legend()->setAlignment(Qt::AlignTop);
        // The band's legend entry is hidden again now that the legend is visible, as ShowLegend
        // does.
        for (QLegendMarker* marker : chart()->legend()->markers(band_))
            marker->setVisible(false);
    }
    return series;
}

void PlotWidget::SetLine(const QString& name, const Points& points, PlotAxis axis, const PlotLineLook& look) {
    // Runs between gaps (a NaN reading); the first carries the line's name.
    std::vector<QList<QPointF>> runs(1);
    for (const auto& [x, y] : points) {
        if (std::isnan(y)) {
            if (!runs.back().isEmpty())
                runs.emplace_back();
            continue;
        }
        runs.back().append(QPointF(x, y));
    }
    QLineSeries* line = Line(name, axis, look);
    line->replace(runs.front());
    std::vector<QLineSeries*>& pieces = pieces_[name];
    for (std::size_t i = 1; i < runs.size(); ++i) {
        // Pieces are only ever added, and later calls reuse them by index. Each keeps the pen and
        // axis from the call that made it.
        if (pieces.size() < i) {
            auto* piece = new QLineSeries;
            piece->setPen(line->pen());
            chart()->addSeries(piece);
            piece->attachAxis(axisX_);
            piece->attachAxis(AxisY(axis));
            for (QLegendMarker* marker : chart()->legend()->markers(piece))
                marker->setVisible(false);
            pieces.push_back(piece);
        }
        pieces[i - 1]->replace(runs[i]);
    }
    // Leftover pieces are emptied, not removed. With three pieces and two runs, pieces[1] and
    // pieces[2] are cleared.
    for (std::size_t i = runs.size(); i <= pieces.size(); ++i)
        pieces[i - 1]->clear();
    FitAxes();
}

void PlotWidget::SetAxisTitle(PlotAxis axis, const QString& title) { AxisY(axis)->setTitleText(title); }

QString PlotWidget::AxisTitle(PlotAxis axis) const { return AxisY(axis)->titleText(); }

void PlotWidget::SetBand(double low, double high, double fromX, double toX) {
    if (low > high) {
        band_->setVisible(false);
        return;
    }
    bandLow_->replace(QList<QPointF>{{fromX, low}, {toX, low}});
    bandHigh_->replace(QList<QPointF>{{fromX, high}, {toX, high}});
    band_->setVisible(true);
    // Showing the band shows its legend entry again; the band explains itself.
    for (QLegendMarker* marker : chart()->legend()->markers(band_))
        marker->setVisible(false);
    FitAxes();
}

void PlotWidget::SetMarks(const Marks& marks) {
    // Unchanged marks skip the rebuild and the refit, which ShowOvenTrace would otherwise trigger
    // on every display.
    if (marks == marks_)
        return;
    marks_ = marks;
    // Lines and labels are created as needed and never deleted, and extra ones are hidden below.
    // MarkCount therefore counts every mark line ever made, not only the marks shown.
    while (markLines_.size() < marks_.size()) {
        auto* line = new QLineSeries;
        line->setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
        chart()->addSeries(line);
        line->attachAxis(axisX_);
        line->attachAxis(axisY_);
        for (QLegendMarker* marker : chart()->legend()->markers(line))
            marker->setVisible(false);
        markLines_.push_back(line);
        // A child of the chart's graphics item, positioned in pixels by PlaceMarks, with a Z value
        // that draws it over the series.
        auto* label = new QGraphicsSimpleTextItem(chart());
        label->setBrush(QColor(90, 90, 90));
        label->setZValue(10);
        markLabels_.push_back(label);
    }
    for (std::size_t i = 0; i < markLines_.size(); ++i) {
        markLines_[i]->setVisible(i < marks_.size());
        markLabels_[i]->setVisible(i < marks_.size());
        if (i < marks_.size())
            markLabels_[i]->setText(marks_[i].second);
    }
    FitAxes();
}

void PlotWidget::ShowLegend() {
    chart()->legend()->setVisible(true);
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->legend()->markers(band_).value(0)->setVisible(false);
}

void PlotWidget::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    // Label positions are pixel offsets within the plot area, so every resize places them again.
    PlaceMarks();
}

void PlotWidget::PlaceMarks() {
    const double low = axisY_->min(), high = axisY_->max();
    const QRectF area = chart()->plotArea();
    constexpr int kRows = 8;
    constexpr double kGap = 4;
    // Each label on the highest rows where it clears the labels before it
    // (a label of two lines takes two rows); one that would leave the plot
    // stands left of its mark.
    std::vector<double> rowEnds(kRows, -1e9);
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        const double x = marks_[i].first;
        // Each mark line spans the left axis's current range, which FitAxes has set before it
        // calls this.
        markLines_[i]->replace(QList<QPointF>{{x, low}, {x, high}});
        QGraphicsSimpleTextItem* label = markLabels_[i];
        const double width = label->boundingRect().width();
        const double lineHeight = QFontMetricsF(label->font()).lineSpacing();
        const int lines = std::min(kRows, static_cast<int>(label->text().count(QLatin1Char('\n'))) + 1);
        const double at = chart()->mapToPosition(QPointF(x, high), markLines_[i]).x();
        // The label goes 2 px right of its mark, unless that would pass the plot area's right
        // edge.
        const double left = at + 2 + width > area.right() ? at - 2 - width : at + 2;
        const auto clears = [&](int row) {
            for (int k = row; k < row + lines; ++k)
                if (rowEnds[static_cast<std::size_t>(k)] + kGap > left)
                    return false;
            return true;
        };
        int row = 0;
        // The search stops at the last row the label fits in without testing it. When all rows are
        // taken, a two-line label lands on row 6 and may overlap.
        while (row + lines < kRows && !clears(row))
            ++row;
        for (int k = row; k < row + lines; ++k)
            rowEnds[static_cast<std::size_t>(k)] = left + width;
        label->setPos(left, area.top() + 2 + lineHeight * row);
    }
}

int PlotWidget::PointCount(const QString& name) const {
    const auto found = lines_.find(name);
    if (found == lines_.end())
        return 0;
    // The named series plus its pieces; emptied pieces add nothing.
    int count = static_cast<int>(found->second->count());
    if (const auto more = pieces_.find(name); more != pieces_.end())
        for (const QLineSeries* piece : more->second)
            count += static_cast<int>(piece->count());
    return count;
}

bool PlotWidget::HasBand() const { return band_->isVisible(); }

bool PlotWidget::IsDashed(const QString& name) const {
    const auto found = lines_.find(name);
    return found != lines_.end() && found->second->pen().style() == Qt::DashLine;
}

void PlotWidget::FitAxes() {
    Range x, left, right;
    const auto take = [&](const QLineSeries* series, Range& y) {
        for (const QPointF& p : series->points()) {
            x.Take(p.x());
            y.Take(p.y());
        }
    };
    for (const auto& [name, series] : lines_)
        take(series, series->attachedAxes().contains(axisRight_) ? right : left);
    for (const auto& [name, pieces] : pieces_)
        for (QLineSeries* piece : pieces)
            take(piece, piece->attachedAxes().contains(axisRight_) ? right : left);
    if (band_->isVisible()) {
        take(bandLow_, left);
        take(bandHigh_, left);
    }
    // With no points anywhere, the axes keep their ranges.
    if (x.Empty())
        return;
    // At least one unit wide: a single point at x 5 gives 5 to 6.
    SetRange(axisX_, x.low, std::max(x.high, x.low + 1));
    FitY(axisY_, left);
    FitY(axisRight_, right);
    PlaceMarks();
}

void ShowWaitTrace(PlotWidget& plot, const Session::WaitTrace& trace) {
    plot.SetLine(kReading, trace.points);
    // The sample count is clamped to 0 through the number of points; 5 samples with 3 points gives
    // n = 3.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(trace.samples, 0)),
                                                trace.points.size());
    if (!trace.active || n == 0) {
        // low 1 above high 0 hides the band.
        plot.SetBand(1, 0, 0, 0);
        return;
    }
    double sum = 0;
    for (std::size_t i = trace.points.size() - n; i < trace.points.size(); ++i)
        sum += trace.points[i].second;
    const double mean = sum / static_cast<double>(n);
    // Example: the last three readings 10, 11 and 12 with tolerance 0.5 give a band from 10.5 to
    // 11.5 across their x span.
    plot.SetBand(mean - trace.tolerance, mean + trace.tolerance, trace.points[trace.points.size() - n].first,
                 trace.points.back().first);
}

}  // namespace benchcal
