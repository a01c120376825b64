/*
 * Keeps a sheet as a map from key(row, col) to Cell: content, an index into the interned formats_,
 * a cached result and a calculation state. Every setter goes through writable(), which refuses
 * cells outside the sheet, and then sets dirty_. value() and forEachCell() call recalculate(),
 * which works only when dirty. It resets every state and resolves each cell in key order through
 * Reader. Reader computes a formula's inputs on demand, marking a cell 1 while it is computed and
 * 2 when done, so meeting a cell in state 1 yields a circular error.
 */
#include "workbook/sheet.h"

#include "workbook/evaluator.h"
#include "workbook/number_format.h"

#include <algorithm>

namespace benchcal::workbook {

// Calculation of the sheet's formulas: a formula asks for the cells it
// reads, which are calculated first; a cell met again while it is being
// calculated closes a circle.
class Sheet::Reader : public CellReader {
public:
    explicit Reader(const Sheet& sheet) : sheet_(sheet) {}

    Value value(int row, int col) const override
    {
        // A reference outside the sheet reads as a #REF error, and an absent cell reads as empty.
        if (!isValidCell(row, col))
            return CellError::Ref;
        const auto it = sheet_.cells_.find(key(row, col));
        return it == sheet_.cells_.end() ? Value() : resolve(it->second);
    }

    void visit(const CellRange& range, const std::function<void(const Value&)>& visit) const override
    {
        // Keys run row by row, so the span from the first to the last corner also holds cells of
        // other columns. The column test skips those, and empty values are never passed to visit.
        auto it = sheet_.cells_.lower_bound(key(range.first.row, range.first.col));
        const auto end = sheet_.cells_.upper_bound(key(range.last.row, range.last.col));
        for (; it != end; ++it) {
            const int col = colOf(it->first);
            if (col < range.first.col || col > range.last.col)
                continue;
            const Value v = resolve(it->second);
            if (!v.isEmpty())
                visit(v);
        }
    }

    Value resolve(const Cell& cell) const
    {
        switch (cell.content.kind) {
        case CellKind::Empty: return {};
        case CellKind::Number: return cell.content.number;
        case CellKind::Text: return cell.content.text;
        case CellKind::Formula: break;
        }
        // State 2 reuses the result from this pass. State 1 means the cell is still being computed
        // further up the chain.
        if (cell.state == 2)
            return cell.result;
        if (cell.state == 1)
            return CellError::Circular;
        // A chain of formulas met against the calculation order would
        // otherwise recurse once per link and could exhaust the stack.
        if (depth_ >= kMaxDepth)
            return CellError::Num;
        // The cell is marked before evaluation, so a formula that reaches back to it sees state 1
        // instead of recursing forever.
        ++depth_;
        cell.state = 1;
        cell.result = evaluate(*cell.content.formula, *this);
        cell.state = 2;
        --depth_;
        return cell.result;
    }

private:
    static constexpr int kMaxDepth = 1000;
    const Sheet& sheet_;
    mutable int depth_ = 0;
};

Sheet::Sheet(QString name) : name_(std::move(name)) {}

Sheet::Cell* Sheet::writable(int row, int col)
{
    if (!isValidCell(row, col))
        return nullptr;
    // operator[] creates a missing cell with empty content and format index 0.
    return &cells_[key(row, col)];
}

void Sheet::contentChanged()
{
    dirty_ = true;
}

bool Sheet::setNumber(int row, int col, double number)
{
    Cell* cell = writable(row, col);
    if (!cell)
        return false;
    cell->content = CellContent{CellKind::Number, number, {}, {}};
    contentChanged();
    return true;
}

bool Sheet::setText(int row, int col, const QString& text)
{
    Cell* cell = writable(row, col);
    if (!cell)
        return false;
    // Empty text stores an empty cell, so it is not kept as a text value.
    cell->content = text.isEmpty() ? CellContent{} : CellContent{CellKind::Text, 0.0, text, {}};
    contentChanged();
    return true;
}

bool Sheet::setFormula(int row, int col, const QString& formula, QString* error)
{
    if (!isValidCell(row, col)) {
        if (error)
            *error = QStringLiteral("cell outside the sheet");
        return false;
    }
    // The leading '=' is optional.
    const QString body = formula.startsWith(u'=') ? formula.mid(1) : formula;
    FormulaParse parsed = Formula::parse(body);
    if (!parsed.formula) {
        if (error)
            *error = parsed.error;
        return false;
    }
    return setFormula(row, col, parsed.formula);
}

bool Sheet::setFormula(int row, int col, FormulaPtr formula)
{
    Cell* cell = writable(row, col);
    if (!cell || !formula)
        return false;
    cell->content = CellContent{CellKind::Formula, 0.0, {}, std::move(formula)};
    contentChanged();
    return true;
}

bool Sheet::setEntry(int row, int col, const QString& entry, QString* error)
{
    // A lone "=" is not a formula. It goes on to the number and text cases.
    if (entry.startsWith(u'=') && entry.size() > 1)
        return setFormula(row, col, entry, error);
    double number = 0.0;
    if (parseNumber(entry, number))
        return setNumber(row, col, number);
    return setText(row, col, entry);
}

void Sheet::clear(int row, int col)
{
    const auto it = cells_.find(key(row, col));
    if (it == cells_.end())
        return;
    // A cell with a non-default format keeps its entry so the format survives. Only its content is
    // emptied.
    if (it->second.format == 0)
        cells_.erase(it);
    else
        it->second.content = {};
    contentChanged();
}

CellContent Sheet::content(int row, int col) const
{
    const auto it = cells_.find(key(row, col));
    return it == cells_.end() ? CellContent{} : it->second.content;
}

void Sheet::recalculate() const
{
    if (!dirty_)
        return;
    // Every state is reset because any changed input may alter any formula.
    for (const auto& [k, cell] : cells_)
        cell.state = 0;
    // Row by row, so that a column filled downwards from its first cell is
    // calculated without deep recursion.
    const Reader reader(*this);
    for (const auto& [k, cell] : cells_)
        reader.resolve(cell);
    dirty_ = false;
}

const Value& Sheet::resultOf(const Cell& cell) const
{
    static const Value kEmpty;
    switch (cell.content.kind) {
    case CellKind::Empty: return kEmpty;
    case CellKind::Formula: return cell.result;
    default: break;
    }
    // Number and text content is copied into result so that a reference can be returned, as for
    // formulas.
    cell.result = cell.content.kind == CellKind::Number ? Value(cell.content.number) : Value(cell.content.text);
    return cell.result;
}

Value Sheet::value(int row, int col) const
{
    recalculate();
    const auto it = cells_.find(key(row, col));
    return it == cells_.end() ? Value() : resultOf(it->second);
}

QString Sheet::displayText(int row, int col) const
{
    const Value v = value(row, col);
    if (v.isEmpty())
        return {};
    if (v.isNumber())
        return formatNumber(v.number(), format(row, col).numberFormat);
    if (v.isBool())
        return v.truth() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.isError())
        return errorText(v.error());
    return v.text();
}

QString Sheet::entryText(int row, int col) const
{
    const CellContent c = content(row, col);
    switch (c.kind) {
    case CellKind::Empty: return {};
    // 15 significant digits, so the entry reads back to the same double in ordinary cases.
    case CellKind::Number: return QString::number(c.number, 'g', 15);
    case CellKind::Text: return c.text;
    case CellKind::Formula: return u'=' + c.formula->text();
    }
    return {};
}

CellFormat Sheet::format(int row, int col) const
{
    const auto it = cells_.find(key(row, col));
    // A cell that was never stored takes formats_[0], the same index writable() gives new cells.
    return formats_[it == cells_.end() ? 0 : it->second.format];
}

int Sheet::internFormat(const CellFormat& format)
{
    // Equal formats share one index. Entries are never removed, so stored indexes stay valid.
    const auto it = std::find(formats_.begin(), formats_.end(), format);
    if (it != formats_.end())
        return static_cast<int>(it - formats_.begin());
    formats_.push_back(format);
    return static_cast<int>(formats_.size() - 1);
}

void Sheet::setFormat(int row, int col, const CellFormat& format)
{
    if (Cell* cell = writable(row, col))
        cell->format = internFormat(format);
}

void Sheet::setFormat(const CellRange& range, const CellFormat& format)
{
    const int index = internFormat(format);
    for (int r = range.first.row; r <= range.last.row; ++r) {
        for (int c = range.first.col; c <= range.last.col; ++c) {
            // Every cell in the range is created, including empty ones, so each one carries the
            // format.
            if (Cell* cell = writable(r, c))
                cell->format = index;
        }
    }
}

double Sheet::columnWidth(int col) const
{
    const auto it = widths_.find(col);
    return it == widths_.end() ? kDefaultColumnWidth : it->second;
}

void Sheet::setColumnWidth(int col, double characters)
{
    if (col < 1 || col > kMaxColumns)
        return;
    // A width of zero or less returns the column to kDefaultColumnWidth.
    if (characters <= 0)
        widths_.erase(col);
    else
        widths_[col] = characters;
}

int Sheet::lastRow() const
{
    // The largest key belongs to the last row, because keys are ordered row first.
    return cells_.empty() ? 0 : rowOf(cells_.rbegin()->first);
}

int Sheet::lastCol() const
{
    int last = 0;
    // Columns are not ordered across rows, so every cell is scanned.
    for (const auto& [k, cell] : cells_)
        last = std::max(last, colOf(k));
    return last;
}

void Sheet::forEachCell(const std::function<void(const CellView&)>& visit) const
{
    // Cells are recalculated first, so each view carries a current result.
    recalculate();
    for (const auto& [k, cell] : cells_)
        visit(CellView{rowOf(k), colOf(k), cell.content, resultOf(cell), formats_[cell.format]});
}

}  // namespace benchcal::workbook
