/*
 * Converts between 1-based row and column numbers and A1-style names, and parses cell and range
 * text, with validity bounded by kMaxRows and kMaxColumns. parseRange is built on parseCell and
 * columnNumber and normalizes the corners, so first holds the smaller row and column.
 */
#include "workbook/cell_address.h"

#include <QStringList>

#include <algorithm>

namespace benchcal::workbook {

bool isValidCell(int row, int col)
{
    return row >= 1 && row <= kMaxRows && col >= 1 && col <= kMaxColumns;
}

QString columnName(int col)
{
    QString name;
    // Base 26 with no zero digit: for 28, (28-1)%26 = 1 gives 'B', then n = 27/26 = 1 gives 'A',
    // making "AB". A column of zero or less gives an empty name.
    for (int n = col; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

int columnNumber(const QString& letters)
{
    // Four or more letters would be beyond 256 columns anyway.
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int col = 0;
    for (QChar c : letters) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return 0;
        // "IV" gives 9*26+22 = 256, the last column; "IW" gives 257 and is rejected below.
        col = col * 26 + (u - u'A' + 1);
    }
    return col <= kMaxColumns ? col : 0;
}

QString cellName(int row, int col)
{
    return columnName(col) + QString::number(row);
}

std::optional<CellRef> parseCell(const QString& text)
{
    QString plain = text.trimmed();
    plain.remove(u'$');
    qsizetype split = 0;
    // Leading letters are the column and the rest must be plain digits, so "7" fails on its column
    // 0 and "B7x" fails on its digits.
    while (split < plain.size() && plain[split].isLetter())
        ++split;
    const int col = columnNumber(plain.left(split));
    bool ok = false;
    const QString digits = plain.mid(split);
    // Checking the digits first keeps a sign, as in "B+7", away from toInt; a row too large for
    // int fails through ok.
    const bool allDigits = !digits.isEmpty()
        && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int row = allDigits ? digits.toInt(&ok) : 0;
    if (!ok || !isValidCell(row, col))
        return std::nullopt;
    return CellRef{row, col};
}

std::optional<CellRange> parseRange(const QString& text, bool allowColumns)
{
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() == 1) {
        const auto cell = parseCell(parts[0]);
        if (!cell)
            return std::nullopt;
        return CellRange{*cell, *cell};
    }
    if (parts.size() != 2)
        return std::nullopt;
    if (allowColumns) {
        const int c1 = columnNumber(parts[0].trimmed());
        const int c2 = columnNumber(parts[1].trimmed());
        // Taken as a column span only when both sides are bare column names, so "W:R" becomes rows
        // 1 to 65536 of columns 18 to 23. Anything else falls through to cell parsing.
        if (c1 > 0 && c2 > 0)
            return CellRange{{1, std::min(c1, c2)}, {kMaxRows, std::max(c1, c2)}};
    }
    const auto a = parseCell(parts[0]);
    const auto b = parseCell(parts[1]);
    if (!a || !b)
        return std::nullopt;
    return CellRange{{std::min(a->row, b->row), std::min(a->col, b->col)},
                     {std::max(a->row, b->row), std::max(a->col, b->col)}};
}

}  // namespace benchcal::workbook
