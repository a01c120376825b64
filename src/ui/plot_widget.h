#pragma once
// The one plot of the program: readings against time, each a line of its
// own colour, with an optional shaded band (a tolerance, a set-point's
// window). Lines in different units get a value axis each, alternately on
// the left and the right. Windows feed it from the readings their status
// lines show.
#include "core/session.h"

#include <QChartView>

#include <map>
#include <utility>
#include <vector>

class QAreaSeries;
class QLineSeries;
class QValueAxis;

namespace benchcal {

// How a line is drawn.
struct PlotLineStyle {
    QString unit;      // its value axis, titled so; "" the plain one
    bool dashed = false;
    QString colourOf;  // drawn in that line's colour ("" its own)
    bool inLegend = true;
    bool markPoints = false;  // for lines of few points, read in turn
};

class PlotWidget : public QChartView {
    Q_OBJECT
public:
    using Points = std::vector<std::pair<double, double>>;

    using LineStyle = PlotLineStyle;

    explicit PlotWidget(QWidget* parent = nullptr);

    // Replaces the points of a line (made on first use); the axes follow.
    void SetLine(const QString& name, const Points& points, const LineStyle& style = {});
    // A band from low to high over [fromX, toX] against the unit's axis;
    // low > high removes it.
    void SetBand(double low, double high, double fromX, double toX, const QString& unit = {});
    void SetLegendVisible(bool visible);

    int PointCount(const QString& name) const;
    bool HasBand() const;
    bool IsDashed(const QString& name) const;
    // The unit titles of the value axes, in the order they were made.
    QStringList Units() const;

private:
    QLineSeries* Line(const QString& name, const LineStyle& style);
    QValueAxis* Axis(const QString& unit);
    void FitAxes();

    QValueAxis* axisX_;
    std::vector<std::pair<QString, QValueAxis*>> axesY_;
    std::map<QString, QLineSeries*> lines_;
    std::map<QString, QString> unitOf_;
    QLineSeries* bandLow_;
    QLineSeries* bandHigh_;
    QAreaSeries* band_;
    QString bandUnit_;
    std::size_t ownColours_ = 0;
    bool bandAttached_ = false;
};

// A stability wait on the plot: its readings, and the band of the mean ±
// tolerance over the samples the current window holds.
void ShowWaitTrace(PlotWidget& plot, const Session::WaitTrace& trace);

}  // namespace benchcal
