/*
 * Turns error values into their display text and converts cell values and plain decimal text to
 * numbers; toNumber relies on parseNumber for text, so both accept exactly the same strings.
 */
#include "workbook/value.h"

#include <charconv>
#include <cmath>

namespace benchcal::workbook {

QString errorText(CellError error)
{
    switch (error) {
    case CellError::Null: return QStringLiteral("#NULL!");
    case CellError::Div0: return QStringLiteral("#DIV/0!");
    case CellError::Value: return QStringLiteral("#VALUE!");
    case CellError::Ref: return QStringLiteral("#REF!");
    case CellError::Name: return QStringLiteral("#NAME?");
    case CellError::Num: return QStringLiteral("#NUM!");
    case CellError::NA: return QStringLiteral("#N/A");
    case CellError::Circular: return QStringLiteral("#CIRC!");
    }
    // Reached only for a value outside the enumerators, which then shows as #VALUE!.
    return QStringLiteral("#VALUE!");
}

double Value::toNumber() const
{
    if (isNumber())
        return number();
    if (isBool())
        return truth() ? 1.0 : 0.0;
    double parsed = 0.0;
    // Text that parseNumber rejects, such as "12 kg", falls through to 0, as do empty values and
    // errors.
    if (isText() && parseNumber(text(), parsed))
        return parsed;
    return 0.0;
}

bool parseNumber(const QString& text, double& out)
{
    const QByteArray latin = text.trimmed().toLatin1();
    if (latin.isEmpty())
        return false;
    // from_chars would also take "inf", "nan" and hex forms.
    for (char c : latin) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
        if (!allowed)
            return false;
    }
    const char* first = latin.constData();
    const char* last = first + latin.size();
    bool negative = false;
    // from_chars takes no leading '+', so the sign is removed here and applied after parsing: "
    // -0.5 " parses "0.5" and returns -0.5.
    if (*first == '+' || *first == '-') {
        negative = *first == '-';
        ++first;
    }
    // A lone sign or a doubled one ("--5", "+-5") fails here.
    if (first == last || *first == '+' || *first == '-')
        return false;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // A partial parse fails too: for "1e" from_chars stops before the 'e', so end differs from
    // last. On any failure out is left unchanged.
    if (ec != std::errc() || end != last || !std::isfinite(value))
        return false;
    out = negative ? -value : value;
    return true;
}

}  // namespace benchcal::workbook
