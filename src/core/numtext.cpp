/*
 * Turns numbers and dates into text and reads numbers back, using std::to_chars and
 * std::from_chars so no locale decides the decimal point. GeneralText and NumberTextStyled give
 * the shortest form behind Str, StrTrimmed, PlainNumber and PayloadNumber. ToFixed rounds on
 * decimal digits for FormatNumber's '#'/'0' patterns. FormatDate expands runs of pattern letters,
 * and ScanNumber reads a leading decimal, exponent or &H number for LeadingNumber and
 * HasLeadingNumber, beside small rounding, escaping and Latin-1 helpers.
 */
#include "core/numtext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace benchcal {

namespace {

// Shortest text of |value| with up to `digits` significant digits, in the
// %G style but locale-free: "12.5", "0.5", "1.234568E+07".
std::string GeneralText(double magnitude, int digits) {
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                                   std::chars_format::general, std::clamp(digits, 1, 17));
    // A failed conversion gives empty text; the exponent letter is upper-cased as %G does, so
    // "1.234568e+07" becomes "1.234568E+07".
    std::string text(buf.data(), ec == std::errc() ? end : buf.data());
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

std::string NumberTextStyled(double value, int digits, bool blankWhenPositive, bool zeroBeforePoint) {
    if (std::isnan(value))
        return "NaN";
    const bool negative = value < 0;
    std::string body = GeneralText(std::fabs(value), digits);
    // Drops the zero before the point, so 0.5 becomes ".5".
    if (!zeroBeforePoint && body.rfind("0.", 0) == 0)
        body.erase(0, 1);
    if (negative && body != "0")
        return "-" + body;
    // Positive values get a leading blank when asked: Str(12.5) gives " 12.5", Str(-0.5) gives
    // "-.5" and PlainNumber(0.5) gives "0.5".
    return blankWhenPositive ? " " + body : body;
}

// |value| rounded half away from zero to `decimals` places, as integer and
// fraction digit strings. Works on the 15-digit decimal form so that binary
// noise (2.675 held as 2.67499...) does not decide the rounding.
struct Fixed {
    std::string integer;   // no leading zeros; "" for zero
    std::string fraction;  // exactly `decimals` digits
};

Fixed ToFixed(double magnitude, int decimals) {
    std::array<char, 64> buf{};
    // Fourteen decimals in scientific form give 15 significant digits: 2.675 becomes
    // "2.67500000000000e+00", so digits is "267500000000000" and pointPos is 1.
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                                   std::chars_format::scientific, 14);
    std::string sci(buf.data(), ec == std::errc() ? end : buf.data());
    const auto ePos = sci.find('e');
    std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2);
    const int pointPos = std::atoi(sci.c_str() + ePos + 1) + 1;  // digits before the point

    // Place the digits on a grid with `pointPos` integer digits.
    std::string all;
    int intCount = pointPos;
    // A negative pointPos puts zeros before the digits: 0.004 has pointPos -2 and becomes
    // "00400..." with no integer digits.
    if (pointPos <= 0) {
        all = std::string(-pointPos, '0') + digits;
        intCount = 0;
    } else {
        all = digits;
        if (static_cast<int>(all.size()) < pointPos)
            all.append(pointPos - all.size(), '0');
    }
    const int keep = intCount + decimals;
    if (static_cast<int>(all.size()) < keep)
        all.append(keep - all.size(), '0');
    // Rounds half away from zero on the next digit: 2.675 to 2 decimals keeps "267", sees '5' and
    // gives "268", that is "2" and "68".
    const bool roundUp = static_cast<int>(all.size()) > keep && all[keep] >= '5';
    all.resize(keep);
    if (roundUp) {
        int i = keep - 1;
        // A carry through nines adds a digit: 9.996 to 2 decimals keeps "999", rounds it to "000",
        // inserts '1' and yields "10" and "00".
        for (; i >= 0 && all[i] == '9'; --i)
            all[i] = '0';
        if (i >= 0) {
            ++all[i];
        } else {
            all.insert(all.begin(), '1');
            ++intCount;
        }
    }
    Fixed fixed{all.substr(0, intCount), all.substr(intCount)};
    const auto firstNonZero = fixed.integer.find_first_not_of('0');
    fixed.integer = firstNonZero == std::string::npos ? "" : fixed.integer.substr(firstNonZero);
    return fixed;
}

bool IsDigitPlaceholder(char c) { return c == '#' || c == '0'; }

// Indexed by month()-1 and dayOfWeek()-1, with Qt numbering Monday as 1.
const std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
const std::array<const char*, 7> kDays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};

std::string TwoDigits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

}  // namespace

std::string Str(double value, int digits) { return NumberTextStyled(value, digits, true, false); }

std::string StrTrimmed(double value, int digits) { return NumberTextStyled(value, digits, false, false); }

std::string PlainNumber(double value, int digits) {
    return NumberTextStyled(value, digits, false, true);
}

std::string PayloadNumber(double value) { return NumberTextStyled(value, 15, false, false); }

std::string FormatNumber(double value, std::string_view pattern) {
    // Only the section before the first ';' is used.
    if (pattern.find(';') != std::string_view::npos)
        pattern = pattern.substr(0, pattern.find(';'));
    // The pattern splits into prefix text, a spec and suffix text. The spec runs from the first
    // '#', '0' or '.' through any '#', '0', '.' and ','. Commas are taken into the spec but
    // produce no grouping.
    const auto first = std::find_if(pattern.begin(), pattern.end(),
                                    [](char c) { return IsDigitPlaceholder(c) || c == '.'; });
    const auto last = std::find_if(first, pattern.end(), [](char c) {
        return !IsDigitPlaceholder(c) && c != '.' && c != ',';
    });
    const std::string_view prefix(pattern.begin(), first);
    const std::string_view spec(first, last);
    const std::string_view suffix(last, pattern.end());

    const auto point = spec.find('.');
    const std::string_view intSpec = spec.substr(0, point);
    const std::string_view fracSpec =
        point == std::string_view::npos ? std::string_view() : spec.substr(point + 1);
    // Each '0' before the point adds a minimum integer digit. Every '#' or '0' after the point
    // allows one more decimal, and the last '0' sets the fewest: "0.0#" gives minInt 1, maxFrac 2,
    // minFrac 1.
    const int minInt = static_cast<int>(std::count(intSpec.begin(), intSpec.end(), '0'));
    const int maxFrac = static_cast<int>(std::count_if(fracSpec.begin(), fracSpec.end(), IsDigitPlaceholder));
    int minFrac = 0;  // decimals up to the last '0' are always written
    int placeholder = 0;
    for (char c : fracSpec) {
        if (!IsDigitPlaceholder(c))
            continue;
        ++placeholder;
        if (c == '0')
            minFrac = placeholder;
    }

    // A '%' anywhere in the used section scales by 100, and the '%' itself stays in the prefix or
    // suffix.
    if (pattern.find('%') != std::string_view::npos)
        value *= 100;
    Fixed fixed = ToFixed(std::fabs(value), maxFrac);
    // Trailing zeros beyond minFrac are dropped: 3.1 with "0.0#" rounds to "3" and "10" and prints
    // "3.1", while 0.456 with "#.##" prints ".46".
    while (static_cast<int>(fixed.fraction.size()) > minFrac && fixed.fraction.back() == '0')
        fixed.fraction.pop_back();
    if (static_cast<int>(fixed.integer.size()) < minInt)
        fixed.integer.insert(0, minInt - fixed.integer.size(), '0');

    // A value that rounds to all zeros gets no minus: -0.001 with "0.00" gives "0.00".
    const bool allZero = fixed.integer.find_first_not_of('0') == std::string::npos &&
                         fixed.fraction.find_first_not_of('0') == std::string::npos;
    std::string out(prefix);
    if (value < 0 && !allZero)
        out += '-';
    out += fixed.integer;
    // A point in the spec is always written, even with no decimals left: "0." formats 3 as "3.".
    if (point != std::string_view::npos)
        out += "." + fixed.fraction;
    out += suffix;
    return out;
}

std::string FormatDate(const QDate& date, std::string_view pattern, const QTime& time) {
    std::string out;
    bool afterHour = false;
    for (std::size_t i = 0; i < pattern.size();) {
        // Letters are matched regardless of case, in runs of the same letter; any other run is
        // copied as it stands.
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
        std::size_t run = 1;
        while (i + run < pattern.size() &&
               std::tolower(static_cast<unsigned char>(pattern[i + run])) == c)
            ++run;
        switch (c) {
        case 'y':
            // Four or more y's give the full year; fewer give the last two digits.
            out += run >= 4 ? std::to_string(date.year()) : TwoDigits(date.year() % 100);
            break;
        case 'm':
            // An m or mm run right after an h run, with only ':' or blanks between, means minutes,
            // so "hh:mm" shows the time while "dd/mm/yyyy" shows the month; mmm and mmmm give the
            // short and full month name.
            if (afterHour && run <= 2)
                out += run == 2 ? TwoDigits(time.minute()) : std::to_string(time.minute());
            else if (run >= 4)
                out += kMonths[date.month() - 1];
            else if (run == 3)
                out += std::string(kMonths[date.month() - 1]).substr(0, 3);
            else
                out += run == 2 ? TwoDigits(date.month()) : std::to_string(date.month());
            break;
        case 'd':
            if (run >= 4)
                out += kDays[date.dayOfWeek() - 1];
            else if (run == 3)
                out += std::string(kDays[date.dayOfWeek() - 1]).substr(0, 3);
            else
                out += run == 2 ? TwoDigits(date.day()) : std::to_string(date.day());
            break;
        case 'h':
            out += run >= 2 ? TwoDigits(time.hour()) : std::to_string(time.hour());
            break;
        case 'n':
            out += run >= 2 ? TwoDigits(time.minute()) : std::to_string(time.minute());
            break;
        case 's':
            out += run >= 2 ? TwoDigits(time.second()) : std::to_string(time.second());
            break;
        default:
            out.append(pattern.substr(i, run));
        }
        // Runs of ':' and blanks leave afterHour as it was; every other run sets it, true only
        // after an h run.
        if (c != ':' && c != ' ')
            afterHour = c == 'h';
        i += run;
    }
    return out;
}

namespace {

// Length of the number at the start of `text` (after blanks) and its value.
std::size_t ScanNumber(std::string_view text, double& value) {
    // The returned length counts the skipped blanks too; 0 means no number.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // After an &H prefix, up to eight hex digits are read as a 32-bit signed value: "&HFFFF" gives
    // 65535 and "&HFFFFFFFF" gives -1, while "&H" with no digit gives length 0.
    if (i + 1 < text.size() && text[i] == '&' && (text[i + 1] == 'H' || text[i + 1] == 'h')) {
        std::size_t j = i + 2;
        long long n = 0;
        while (j < text.size() && j - i - 2 < 8 && std::isxdigit(static_cast<unsigned char>(text[j])))
            n = n * 16 + std::stoi(std::string(1, text[j++]), nullptr, 16);
        value = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
        return j > i + 2 ? j : 0;
    }
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++digits;
    }
    // At least one digit is needed before or after the point: "-" or "." alone give value 0 and
    // length 0.
    if (digits == 0) {
        value = 0;
        return 0;
    }
    std::string number(text.substr(start, i - start));
    // E or D starts an exponent only when digits follow: "1.5D3" reads 1500, while "2e" reads 2
    // and stops before the 'e'.
    if (i < text.size() && std::strchr("eEdD", text[i]) != nullptr) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
            number += 'e';
            number.append(text.substr(i + 1, j - i - 1));
            i = j;
        }
    }
    // std::from_chars refuses a leading '+', so it is removed.
    if (number[0] == '+')
        number.erase(0, 1);
    double parsed = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
    // A value beyond double range, such as "1e400", reads as 0 yet its length still counts, so
    // HasLeadingNumber is true for it.
    value = result.ec == std::errc() ? parsed : 0;
    return i;
}

}  // namespace

double LeadingNumber(std::string_view text) {
    double value = 0;
    ScanNumber(text, value);
    return value;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool HasLeadingNumber(std::string_view text) {
    double value = 0;
    return ScanNumber(text, value) > 0;
}

double Int(double value) { return std::floor(value); }

double RoundHalfEven(double value) {
    const double down = std::floor(value);
    const double diff = value - down;
    if (diff > 0.5)
        return down + 1;
    if (diff < 0.5)
        return down;
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

std::string EscapedText(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            escaped += "\\\\";
        } else if (byte < 0x20 || byte > 0x7E) {
            escaped += "\\x";
            escaped += kDigits[byte >> 4];
            escaped += kDigits[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string Latin1ToUtf8(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // Each byte from 0x80 up becomes two bytes: 0xE9 becomes 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

}  // namespace benchcal
