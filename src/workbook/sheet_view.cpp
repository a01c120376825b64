/*
 * Shows a Sheet in a read-only QTableView. SheetModel maps each 0-based model index to the sheet's
 * 1-based cell and serves its display text, entry text, font, colour, alignment and border widths
 * by role. SheetView applies the sheet's column widths and the spans that let text run on. The
 * model keeps a non-owning pointer and caches its row and column counts, so after the sheet
 * changes, refresh must be called; the view's refresh also reapplies widths and spans, which
 * depend on the new counts. cellFont, cellAlignment and columnPixels are shared with printing.
 */
#include "workbook/sheet_view.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace benchcal::workbook {

namespace {

// Some blank rows and columns after the used range, as a sheet looks.
constexpr int kMarginRows = 2;
constexpr int kMarginCols = 1;

// Screen pixel widths per border style; Double and Thick both give 3 and are drawn as one line.
int penWidth(BorderStyle s)
{
    switch (s) {
    case BorderStyle::None: return 0;
    case BorderStyle::Thin: return 1;
    case BorderStyle::Medium: return 2;
    case BorderStyle::Thick: return 3;
    case BorderStyle::Double: return 3;
    }
    return 0;
}

// Draws the cell as usual, then its borders.
class BorderDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // The model returns an invalid variant for a cell without borders, so plain cells skip the
        // save and restore.
        const QVariant v = index.data(SheetModel::BordersRole);
        if (!v.isValid())
            return;
        // The order is left, right, top, bottom, matching the list SheetModel::data builds for
        // BordersRole.
        const QList<int> w = v.value<QList<int>>();
        const QRect r = option.rect;
        // save and restore keep the border pen from carrying over into the next cell's painting.
        painter->save();
        auto line = [&](int width, QPoint a, QPoint b) {
            if (width == 0)
                return;
            painter->setPen(QPen(Qt::black, width));
            painter->drawLine(a, b);
        };
        line(w[0], r.topLeft(), r.bottomLeft());
        line(w[1], r.topRight(), r.bottomRight());
        line(w[2], r.topLeft(), r.topRight());
        line(w[3], r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

}  // namespace

// Only bold, italic and point size come from the format; the family and the other properties stay
// those of base.
QFont cellFont(const CellFormat& format, const QFont& base)
{
    QFont f = base;
    f.setBold(format.bold);
    f.setItalic(format.italic);
    f.setPointSizeF(format.fontSize);
    return f;
}

Qt::Alignment cellAlignment(const CellFormat& format, const Value& value)
{
    switch (format.align) {
    case HAlign::Left: return Qt::AlignLeft | Qt::AlignVCenter;
    case HAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case HAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case HAlign::General: break;
    }
    // General: numbers to the right, text to the left, as spreadsheets do.
    const bool right = value.isNumber() || value.isBool() || value.isError();
    return (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

int columnPixels(double characters, const QFontMetrics& metrics)
{
    // A character counts as the advance of '0', plus 5 pixels of padding; 8.43 characters with a 7
    // px '0' gives int(59.01 + 5) = 64.
    return static_cast<int>(characters * metrics.horizontalAdvance(u'0') + 5);
}

SheetModel::SheetModel(QObject* parent) : QAbstractTableModel(parent) {}

void SheetModel::setSheet(const Sheet* sheet)
{
    sheet_ = sheet;
    refresh();
}

void SheetModel::refresh()
{
    beginResetModel();
    // Counts are cached here, not in rowCount or columnCount, so an unrefreshed model keeps the
    // old extent. Two blank rows and one blank column follow the used range, so a blank sheet
    // shows 2 rows and 1 column; columns are capped at kMaxColumns.
    rows_ = sheet_ ? sheet_->lastRow() + kMarginRows : 0;
    cols_ = sheet_ ? std::min(sheet_->lastCol() + kMarginCols, kMaxColumns) : 0;
    endResetModel();
}

int SheetModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : rows_;
}

int SheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cols_;
}

QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    if (!sheet_ || !index.isValid())
        return {};
    // Model indices are 0-based and sheet cells 1-based.
    const int row = index.row() + 1;
    const int col = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return sheet_->displayText(row, col);
    case Qt::EditRole:
        return sheet_->entryText(row, col);
    case Qt::FontRole:
        // The font is built on a default-constructed QFont, not on the view's font.
        return cellFont(sheet_->format(row, col), QFont());
    case Qt::ForegroundRole:
        return QColor::fromRgb(sheet_->format(row, col).fontColor);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(cellAlignment(sheet_->format(row, col), sheet_->value(row, col)));
    case BordersRole: {
        const Borders b = sheet_->format(row, col).borders;
        // With no borders the role is left invalid, which the delegate takes as nothing to draw.
        if (b == Borders{})
            return {};
        return QVariant::fromValue(QList<int>{penWidth(b.left), penWidth(b.right), penWidth(b.top), penWidth(b.bottom)});
    }
    default:
        return {};
    }
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Sections are 0-based, so column 0 is named by columnName(1) and row 0 is shown as "1".
    return orientation == Qt::Horizontal ? columnName(section + 1) : QString::number(section + 1);
}

SheetView::SheetView(QWidget* parent) : QTableView(parent), model_(new SheetModel(this))
{
    setModel(model_);
    setItemDelegate(new BorderDelegate(this));
    // Cells are never edited in the view, even though data answers EditRole.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row is the widget font's height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void SheetView::setSheet(const Sheet* sheet)
{
    model_->setSheet(sheet);
    // The widths follow setSheet because the model reset has just changed the column count.
    applyColumnWidths();
}

void SheetView::refresh()
{
    model_->refresh();
    applyColumnWidths();
}

// Text longer than its cell runs on over the empty cells to its right, as
// in a spreadsheet.
void SheetView::applySpans()
{
    // Spans from the previous layout are dropped before new ones are computed.
    clearSpans();
    const Sheet* sheet = model_->sheet();
    if (!sheet)
        return;
    sheet->forEachCell([&](const Sheet::CellView& cell) {
        // Only text aligned left or general runs on; numbers and centred or right-aligned text
        // stay in their own cell.
        if (!cell.value.isText() || cell.format.align == HAlign::Center || cell.format.align == HAlign::Right)
            return;
        const QFontMetrics metrics(cellFont(cell.format, font()));
        const int needed = metrics.horizontalAdvance(cell.value.text()) + 6;
        int width = columnWidth(cell.col - 1);
        int span = 1;
        // Following columns are absorbed while the text still needs room, the next column exists
        // in the model and its cell is empty; text needing 150 px in 64 px columns spans 3 columns
        // (64, 128, 192) when both neighbours are empty.
        while (width < needed && cell.col + span <= model_->columnCount()
               && sheet->value(cell.row, cell.col + span).isEmpty()) {
            width += columnWidth(cell.col - 1 + span);
            ++span;
        }
        // setSpan takes 0-based positions, so the cell's row and column are moved down by one.
        if (span > 1)
            setSpan(cell.row - 1, cell.col - 1, 1, span);
    });
}

int SheetView::naturalHeight() const
{
    // Header, both frame sides and a scroll bar are added to the heights of all model rows, the
    // blank margin rows included.
    int height = horizontalHeader()->sizeHint().height() + 2 * frameWidth()
        + horizontalScrollBar()->sizeHint().height();
    for (int r = 0; r < model_->rowCount(); ++r)
        height += rowHeight(r);
    return height;
}

int SheetView::naturalWidth() const
{
    int width = verticalHeader()->sizeHint().width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < model_->columnCount(); ++c)
        width += columnWidth(c);
    return width;
}

void SheetView::applyColumnWidths()
{
    const Sheet* sheet = model_->sheet();
    if (!sheet)
        return;
    for (int c = 0; c < model_->columnCount(); ++c)
        setColumnWidth(c, columnPixels(sheet->columnWidth(c + 1), fontMetrics()));
    // Spans are measured against the widths just set, so they must come after them.
    applySpans();
}

}  // namespace benchcal::workbook
