#pragma once
// A sheet on screen: a table model over a Sheet and a read-only view that
// shows the sheet's fonts, colours, alignment, borders and column widths.
#include "workbook/sheet.h"

#include <QAbstractTableModel>
#include <QTableView>

namespace benchcal::workbook {

class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SheetModel(QObject* parent = nullptr);

    // The sheet must outlive the model or be replaced before it goes.
    void setSheet(const Sheet* sheet);
    const Sheet* sheet() const { return sheet_; }
    // Call after the sheet changed.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static constexpr int BordersRole = Qt::UserRole + 1;

private:
    const Sheet* sheet_ = nullptr;
    int rows_ = 0;
    int cols_ = 0;
};

class SheetView : public QTableView {
    Q_OBJECT
public:
    explicit SheetView(QWidget* parent = nullptr);
    void setSheet(const Sheet* sheet);
    void refresh();

    // Size that shows every used cell without scrolling.
    int naturalWidth() const;
    int naturalHeight() const;

private:
    void applyColumnWidths();
    void applySpans();
    SheetModel* model_;
};

// Font and alignment of a cell format, shared by the view and printing.
QFont cellFont(const CellFormat& format, const QFont& base);
Qt::Alignment cellAlignment(const CellFormat& format, const Value& value);
// Pixel width of a column of the given width in characters.
int columnPixels(double characters, const QFontMetrics& metrics);

}  // namespace benchcal::workbook
