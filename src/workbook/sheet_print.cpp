/*
 * Paints a sheet's used range onto a paged device, measuring everything in points, while
 * pageLayoutFor turns the sheet's PageSetup into an A4 QPageLayout. printSheet first builds the
 * left edge of each column from the column widths. It then derives one scale from the device's
 * logical DPI and, when fit-to-width is on, from the shrink needed to fit the content into the
 * paintable width. Rows are painted in page-sized bands. Each cell gets optional grid lines, its
 * borders and its display text, using the same font and alignment helpers as the on-screen view.
 */
#include "workbook/sheet_print.h"

#include "workbook/sheet_view.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace benchcal::workbook {

namespace {

// Column widths in characters become points through this width, and every printed row is
// kRowHeightPt tall, so the layout does not depend on the device's font metrics.
constexpr double kCharWidthPt = 5.6;  // the '0' of a 10 pt sans font
constexpr double kRowHeightPt = 13.0;

void drawBorders(QPainter& p, const QRectF& r, const Borders& b)
{
    auto line = [&](BorderStyle s, QPointF a, QPointF z) {
        if (s == BorderStyle::None)
            return;
        // Thin is 0.5 pt and Medium 1 pt; every other visible style, Thick and Double alike, is
        // 1.5 pt and is drawn as a single line.
        const double width = s == BorderStyle::Thin ? 0.5 : s == BorderStyle::Medium ? 1.0 : 1.5;
        p.setPen(QPen(Qt::black, width));
        p.drawLine(a, z);
    };
    line(b.left, r.topLeft(), r.bottomLeft());
    line(b.right, r.topRight(), r.bottomRight());
    line(b.top, r.topLeft(), r.topRight());
    line(b.bottom, r.bottomLeft(), r.bottomRight());
}

}  // namespace

QPageLayout pageLayoutFor(const PageSetup& setup)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(setup.marginMm, setup.marginMm, setup.marginMm, setup.marginMm),
                       QPageLayout::Millimeter);
}

int printSheet(const Sheet& sheet, QPagedPaintDevice& device)
{
    const int rows = sheet.lastRow();
    const int cols = sheet.lastCol();
    QPainter p;
    if (!p.begin(&device))
        return 0;
    // Work in points; the page's paintable area starts at the origin.
    const double toDevice = device.logicalDpiX() / 72.0;
    const QRectF page = device.pageLayout().paintRect(QPageLayout::Point);
    // left[c] is the left edge of column c and left[c+1] its right edge, with index 0 unused;
    // widths of 10 and 5 characters give {0, 0, 56, 84}.
    std::vector<double> left(static_cast<std::size_t>(cols) + 2, 0.0);
    for (int c = 1; c <= cols; ++c)
        left[c + 1] = left[c] + sheet.columnWidth(c) * kCharWidthPt;
    // At least 1 pt, so a sheet with no columns does not divide by zero.
    const double contentWidth = std::max(1.0, left[cols + 1]);
    // Fit only ever shrinks: 840 pt of content on a 515 pt wide rect gives about 0.613, while
    // narrower content keeps 1.
    const double fit = sheet.pageSetup().fitToWidth ? std::min(1.0, page.width() / contentWidth) : 1.0;
    const double scale = toDevice * fit;
    // Rows are counted at the scaled row height, so with fit 0.613 a 770 pt high rect holds 96
    // rows; the minimum of one row keeps the loop advancing.
    const int rowsPerPage = std::max(1, static_cast<int>(page.height() / (kRowHeightPt * fit)));

    int pages = 0;
    // The loop runs at least once, so a blank sheet still yields one (empty) page.
    for (int first = 1; first <= std::max(rows, 1); first += rowsPerPage) {
        if (pages++ > 0)
            device.newPage();
        p.resetTransform();
        p.scale(scale, scale);
        const int last = std::min(rows, first + rowsPerPage - 1);
        for (int r = first; r <= last; ++r) {
            // Each page starts its rows again at the top, with no repeated header row.
            const double top = (r - first) * kRowHeightPt;
            for (int c = 1; c <= cols; ++c) {
                const QRectF cell(left[c], top, left[c + 1] - left[c], kRowHeightPt);
                const CellFormat format = sheet.format(r, c);
                if (sheet.pageSetup().gridLines) {
                    p.setPen(QPen(Qt::lightGray, 0.25));
                    p.drawRect(cell);
                }
                drawBorders(p, cell, format.borders);
                const QString text = sheet.displayText(r, c);
                if (text.isEmpty())
                    continue;
                QFont font = cellFont(format, p.font());
                // Point sizes are relative to the device; the painter is scaled already.
                font.setPointSizeF(format.fontSize * 72.0 / device.logicalDpiY());
                p.setFont(font);
                p.setPen(QColor::fromRgb(format.fontColor));
                // The text is inset 1.5 pt on each side, and TextDontClip lets long text run past
                // the cell's edge.
                p.drawText(cell.adjusted(1.5, 0, -1.5, 0), cellAlignment(format, sheet.value(r, c)) | Qt::TextDontClip,
                           text);
            }
        }
    }
    p.end();
    return pages;
}

}  // namespace benchcal::workbook
