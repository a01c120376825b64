#pragma once
// Numbers as the program writes and reads them, independent of the user's
// locale: "." is always the decimal symbol.
#include <QDate>
#include <QTime>

#include <string>
#include <string_view>

namespace benchcal {

// Status and message texts: a leading blank when not negative, no zero
// before the point (" .5", "-.5", " 12"); up to `digits` significant digits.
std::string Str(double value, int digits = 7);

// The status form without its blank (".5", "-.5", "1500"), where a text
// joins a number to other words.
std::string StrTrimmed(double value, int digits = 7);

// Report cells and plain values: no blank, a zero before the point ("0.05").
std::string PlainNumber(double value, int digits = 7);

// Decoded payloads: no blank, no zero before the point (".5"), 15 digits.
std::string PayloadNumber(double value);

// Fixed-point patterns such as "#.00", "##0.00", "####.##", "#0.000%",
// "0.0000000000000" and "##########0 Hz": '0' is a digit always written,
// '#' one written when needed, '%' multiplies by 100; other characters are
// copied. Halves round away from zero.
std::string FormatNumber(double value, std::string_view pattern);

// Date and time patterns such as "mmmm dd, yyyy" and "dd/mmm/yyyy" with
// English month names.
std::string FormatDate(const QDate& date, std::string_view pattern, const QTime& time = {});

// The number a text begins with, 0 when it begins with none. Leading blanks
// are skipped; "&H" introduces hexadecimal digits.
double LeadingNumber(std::string_view text);
// True when the text begins with a number (after blanks).
bool HasLeadingNumber(std::string_view text);

// Value of one hexadecimal digit of either case, -1 for any other character.
int HexDigitValue(char c);

// The program's texts are single-byte (Latin-1, as the files other
// stations read and the windows show them); a terminal wants UTF-8.
std::string Latin1ToUtf8(std::string_view text);

// Text from outside (a module, a file) made safe for a terminal: control
// and non-ASCII bytes as \xNN, a backslash doubled.
std::string EscapedText(std::string_view text);

// Whole part rounding down (-1.5 gives -2).
double Int(double value);
// Halves go to the even neighbour (2.5 gives 2, 3.5 gives 4).
double RoundHalfEven(double value);

}  // namespace benchcal
