#pragma once
// Numbers shown through a spreadsheet number pattern: "General", "0",
// "0.00", "##0.00", "####.##", "#,##0.0", "0.0%", with literal text in
// quotes or after a backslash. Only the first section of a pattern is used.
#include <QString>

namespace benchcal::workbook {

QString formatNumber(double value, const QString& pattern);

// "General" number text: up to 10 significant digits, no exponent for
// ordinary magnitudes, '.' as decimal point.
QString generalNumberText(double value);

}  // namespace benchcal::workbook
