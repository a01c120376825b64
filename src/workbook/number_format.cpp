/*
 * Renders a double the way a spreadsheet number pattern would show it. Only the first
 * ';'-separated section is used. Empty, "General" and non-finite cases go to generalNumberText.
 * Scientific patterns are split at "E+" and their mantissa is formatted recursively. Any other
 * section is parsed into a Pattern (digit counts, grouping, percent, literal prefix and suffix).
 * The magnitude is then rounded half away from zero, optional trailing zeros are trimmed, and the
 * integer part is padded and grouped. A minus sign is added only when some nonzero digit is shown.
 */
#include "workbook/number_format.h"

#include <algorithm>
#include <cmath>

namespace benchcal::workbook {

QString generalNumberText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    // Magnitudes of 1e11 and above, or below 1e-9, take exponent form with five decimals. Other
    // magnitudes get up to 10 significant digits.
    if (magnitude >= 1e11 || magnitude < 1e-9)
        return QString::number(value, 'E', 5);
    return QString::number(value, 'g', 10);
}

namespace {

struct Pattern {
    QString prefix;
    QString suffix;
    int minInt = 0;       // '0' before the point
    int minDec = 0;       // '0' after the point
    int maxDec = 0;       // '0' and '#' after the point
    bool grouping = false;
    bool percent = false;
    bool hasDigits = false;
};

// Walks the section once. Before the point, '0' and '?' raise minInt while '#' only marks digits.
// After the point, every placeholder raises maxDec, and '0' or '?' pulls minDec up to it. For
// example, "##0.0#" gives minInt 1, minDec 1, maxDec 2. Literal text before the first placeholder
// or point becomes the prefix, and the rest becomes the suffix.
Pattern parsePattern(const QString& section)
{
    Pattern p;
    bool afterPoint = false;
    bool seenDigit = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        QString literal;
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            literal = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            // An unterminated quote takes the rest of the section as literal text.
            i = end < 0 ? section.size() : end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            literal = section[++i];
        } else if (c == u'0' || c == u'#' || c == u'?') {
            seenDigit = true;
            p.hasDigits = true;
            if (afterPoint) {
                ++p.maxDec;
                if (c != u'#')
                    p.minDec = p.maxDec;
            } else if (c != u'#') {
                ++p.minInt;
            }
            continue;
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            seenDigit = true;
            continue;
        } else if (c == u',' && seenDigit && !afterPoint) {
            p.grouping = true;
            continue;
        } else if (c == u'%') {
            // The '%' is both shown and used to scale the value by 100.
            p.percent = true;
            literal = c;
        } else if (c == u'_' || c == u'*') {
            // This skips both the marker and the character after it, so neither is shown.
            ++i;  // spacing and fill characters take the next one
            continue;
        } else {
            literal = c;
        }
        (seenDigit ? p.suffix : p.prefix) += literal;
    }
    return p;
}

// Halves round away from zero, as spreadsheets show them; a value a hair
// below the half because of binary fractions (2.345) counts as the half.
double roundHalfAway(double magnitude, int decimals)
{
    // The function expects a non-negative magnitude, so "away from zero" means up. For 2.345 at
    // two decimals, t is 234.4999..., within 1e-9 × 234 of 234.5, so the result is 235, giving
    // 2.35.
    const double scale = std::pow(10.0, decimals);
    const double t = magnitude * scale;
    const double half = std::floor(t) + 0.5;
    const double r = std::fabs(t - half) <= 1e-9 * std::max(1.0, t) ? std::floor(t) + 1.0 : std::round(t);
    return r / scale;
}

QString groupThousands(const QString& digits)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits from it to the end.
        // For example, "1234567" becomes "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

}  // namespace

QString formatNumber(double value, const QString& pattern)
{
    const QString section = pattern.section(u';', 0, 0);
    if (section.isEmpty() || section.compare(u"General", Qt::CaseInsensitive) == 0 || !std::isfinite(value))
        return generalNumberText(value);
    const qsizetype exponent = section.indexOf(QStringLiteral("E+"), 0, Qt::CaseInsensitive);
    // The position must be above zero, so a section that starts with "E+" is treated as an
    // ordinary pattern.
    if (exponent > 0) {
        // Scientific: mantissa through its own pattern, exponent with at
        // least as many digits as the pattern shows.
        const int expDigits = std::max<int>(1, static_cast<int>(section.size() - exponent - 2));
        // For example, 12345 with "0.00E+00" gives power 4, mantissa 1.2345 shown as "1.23", and
        // the result "1.23E+04". Zero keeps power 0.
        const int power = value == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
        QString mantissa = formatNumber(value / std::pow(10.0, power), section.left(exponent));
        int shown = power;
        // For example, 99996 with "0.000E+00" gives mantissa "10.000". The power is raised to 5
        // and the mantissa reformatted as "1.000".
        if (mantissa.startsWith(QStringLiteral("10")) || mantissa.startsWith(QStringLiteral("-10"))) {
            ++shown;  // 9.9996 rounded up to 10.000
            mantissa = formatNumber(value / std::pow(10.0, shown), section.left(exponent));
        }
        const QString digits = QString::number(std::abs(shown)).rightJustified(expDigits, u'0');
        return mantissa + u'E' + (shown < 0 ? u'-' : u'+') + digits;
    }
    const Pattern p = parsePattern(section);
    if (!p.hasDigits)
        return p.prefix + generalNumberText(value) + p.suffix;
    const double scaled = p.percent ? value * 100.0 : value;
    QString text = QString::number(roundHalfAway(std::fabs(scaled), p.maxDec), 'f', p.maxDec);
    if (p.maxDec > p.minDec) {
        // Optional decimals ('#') drop their trailing zeros.
        qsizetype keep = text.size();
        const qsizetype point = text.indexOf(u'.');
        // Only zeros beyond the required minDec places are trimmed. For example, "####.##" turns
        // 15.50 into "15.5" and 15.00 into "15.".
        while (keep > point + 1 + p.minDec && text[keep - 1] == u'0')
            --keep;
        text.truncate(keep);
    }
    const qsizetype point = text.indexOf(u'.');
    QString intPart = point < 0 ? text : text.left(point);
    QString decPart = point < 0 ? QString() : text.mid(point);
    // A pattern without a leading '0' shows no integer zero. For example, "#.00" shows 0.5 as
    // ".50".
    if (intPart == u"0" && p.minInt == 0)
        intPart.clear();
    // "000" shows 7 as "007".
    while (intPart.size() < p.minInt)
        intPart.prepend(u'0');
    if (p.grouping)
        intPart = groupThousands(intPart);
    if (decPart == u".")
        decPart = p.maxDec > 0 ? decPart : QString();
    // The shown text is all zeros when it holds only zeros, points and commas. In that case no
    // minus sign is added, so -0.001 with "0.00" shows "0.00".
    const bool zero = (intPart + decPart).count(u'0') + (intPart + decPart).count(u'.') + (intPart + decPart).count(u',')
        == (intPart + decPart).size();
    const QString sign = scaled < 0 && !zero ? QStringLiteral("-") : QString();
    return sign + p.prefix + intPart + decPart + p.suffix;
}

}  // namespace benchcal::workbook
