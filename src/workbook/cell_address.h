#pragma once
// Cell addresses: rows and columns are 1-based (A = 1), as the program's
// callers count them. The grid is the one an Excel 97 file can hold.
#include <QString>

#include <optional>

namespace benchcal::workbook {

inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;

struct CellRef {
    int row = 1;
    int col = 1;
    bool operator==(const CellRef&) const = default;
};

struct CellRange {
    CellRef first;
    CellRef last;
    bool operator==(const CellRange&) const = default;
};

bool isValidCell(int row, int col);

// "A" for 1, "Z" for 26, "AA" for 27, ... "IV" for 256.
QString columnName(int col);
// 0 when the text is not a column name within the grid.
int columnNumber(const QString& letters);

// "B7" for row 7, column 2.
QString cellName(int row, int col);
// Parses "B7" or "$B$7" (the dollars are ignored here).
std::optional<CellRef> parseCell(const QString& text);
// Parses "B7", "A1:C3" (corners in any order), or column spans "R:W"
// (all rows of those columns) when allowColumns is set.
std::optional<CellRange> parseRange(const QString& text, bool allowColumns = false);

}  // namespace benchcal::workbook
