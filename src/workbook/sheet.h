#pragma once
// One named sheet: cells by row and column (1-based) holding text, numbers
// or formulas, each with a format, and the widths of its columns. Formulas
// are recalculated after every write; reads always see current results.
#include "workbook/cell_address.h"
#include "workbook/cell_format.h"
#include "workbook/formula.h"
#include "workbook/value.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace benchcal::workbook {

enum class CellKind { Empty, Number, Text, Formula };

// What the sheet's owner typed into a cell, before calculation.
struct CellContent {
    CellKind kind = CellKind::Empty;
    double number = 0.0;
    QString text;
    FormulaPtr formula;
};

struct PageSetup {
    bool landscape = false;
    double marginMm = 15.0;
    bool fitToWidth = true;
    bool gridLines = false;
    bool operator==(const PageSetup&) const = default;
};

class Sheet {
public:
    explicit Sheet(QString name = {});

    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    // --- contents ---------------------------------------------------------
    // Writes replace the content and keep the cell's format. Writes outside
    // the grid are ignored and return false.
    bool setNumber(int row, int col, double number);
    bool setText(int row, int col, const QString& text);
    // Formula text with or without the leading '='; on a parse error the
    // cell is left as it was and error (when given) receives the reason.
    bool setFormula(int row, int col, const QString& formula, QString* error = nullptr);
    bool setFormula(int row, int col, FormulaPtr formula);
    // The text as typed into a cell: "=..." is a formula, a plain decimal
    // number is a number, anything else text (empty text clears).
    bool setEntry(int row, int col, const QString& entry, QString* error = nullptr);
    // Removes the content, keeps the format.
    void clear(int row, int col);

    CellContent content(int row, int col) const;
    // The cell's current value (formulas calculated).
    Value value(int row, int col) const;
    // The numeric value the way a caller reading a cell as a number sees it
    // (empty and non-numeric text read as 0).
    double number(int row, int col) const { return value(row, col).toNumber(); }
    // The value as shown: numbers through the cell's number format.
    QString displayText(int row, int col) const;
    // The content as the editor shows it: "=formula", the number, the text.
    QString entryText(int row, int col) const;

    // --- formats ----------------------------------------------------------
    CellFormat format(int row, int col) const;
    void setFormat(int row, int col, const CellFormat& format);
    void setFormat(const CellRange& range, const CellFormat& format);

    // Width in characters of the default font; 0 = default width.
    double columnWidth(int col) const;
    void setColumnWidth(int col, double characters);
    static constexpr double kDefaultColumnWidth = 8.43;

    PageSetup& pageSetup() { return page_; }
    const PageSetup& pageSetup() const { return page_; }

    // --- walking ----------------------------------------------------------
    // Last used row and column (content or format); 0 when the sheet is blank.
    int lastRow() const;
    int lastCol() const;

    struct CellView {
        int row;
        int col;
        const CellContent& content;
        const Value& value;  // current result
        const CellFormat& format;
    };
    // Every cell with content or format, row by row, left to right.
    void forEachCell(const std::function<void(const CellView&)>& visit) const;
    const std::map<int, double>& columnWidths() const { return widths_; }

private:
    struct Cell {
        CellContent content;
        int format = 0;  // index into formats_
        mutable Value result;
        mutable std::uint8_t state = 0;  // calculation: 0 pending, 1 running, 2 done
    };
    class Reader;
    friend class Reader;

    static int key(int row, int col) { return (row << 8) | (col - 1); }
    static int rowOf(int key) { return key >> 8; }
    static int colOf(int key) { return (key & 0xFF) + 1; }

    Cell* writable(int row, int col);
    void contentChanged();
    int internFormat(const CellFormat& format);
    void recalculate() const;
    const Value& resultOf(const Cell& cell) const;

    QString name_;
    std::map<int, Cell> cells_;
    std::vector<CellFormat> formats_{CellFormat{}};
    std::map<int, double> widths_;
    PageSetup page_;
    mutable bool dirty_ = false;
};

}  // namespace benchcal::workbook
