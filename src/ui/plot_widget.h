#pragma once
// The one plot of the program: readings against time, each a line of its
// own colour, with an optional shaded band (a tolerance, a set-point's
// window). A second quantity is read against a y axis of its own on the
// right. Windows feed it from the readings their status lines show.
#include "core/session.h"

#include <QChartView>

#include <map>
#include <utility>
#include <vector>

class QAreaSeries;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QValueAxis;

namespace benchcal {

enum class PlotAxis { Left, Right };

// How a line is drawn besides its axis.
struct PlotLineLook {
    // Drawn in that line's colour, and left out of the legend: a set-point
    // dashed beside its reading. "" gives the line a colour of its own.
    QString colourOf;
    bool dashed = false;
    bool markPoints = false;  // for lines of few points, read in turn
};

class PlotWidget : public QChartView {
    Q_OBJECT
public:
    using Points = std::vector<std::pair<double, double>>;

    explicit PlotWidget(QWidget* parent = nullptr);

    // Replaces the points of a line (made on first use, against the given
    // y axis); the axes follow. A point whose reading is NaN leaves a gap.
    void SetLine(const QString& name, const Points& points, PlotAxis axis = PlotAxis::Left,
                 const PlotLineLook& look = {});
    void SetAxisTitle(PlotAxis axis, const QString& title);
    QString AxisTitle(PlotAxis axis) const;
    // A band from low to high over [fromX, toX]; low > high removes it.
    void SetBand(double low, double high, double fromX, double toX);
    // Vertical marks across the plot, each labelled at its top (the phases
    // of a run); replaces the marks shown before.
    using Marks = std::vector<std::pair<double, QString>>;
    void SetMarks(const Marks& marks);
    // A legend naming the lines, for plots of several quantities.
    void ShowLegend();

    int PointCount(const QString& name) const;
    bool HasBand() const;
    bool IsDashed(const QString& name) const;
    int MarkCount() const { return static_cast<int>(markLines_.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineSeries* Line(const QString& name, PlotAxis axis, const PlotLineLook& look);
    QValueAxis* AxisY(PlotAxis axis) const;
    void FitAxes();
    void PlaceMarks();

    QValueAxis* axisX_;
    QValueAxis* axisY_;
    QValueAxis* axisRight_;
    std::size_t ownColours_ = 0;
    std::map<QString, QLineSeries*> lines_;
    std::map<QString, std::vector<QLineSeries*>> pieces_;  // a line's runs after its gaps
    QLineSeries* bandLow_;
    QLineSeries* bandHigh_;
    QAreaSeries* band_;
    Marks marks_;
    std::vector<QLineSeries*> markLines_;
    std::vector<QGraphicsSimpleTextItem*> markLabels_;
};

// A stability wait on the plot: its readings, and the band of the mean ±
// tolerance over the samples the current window holds.
void ShowWaitTrace(PlotWidget& plot, const Session::WaitTrace& trace);

}  // namespace benchcal
