#pragma once
// The environment checks of the start: numbers must be written with "."
// the way the program writes them, and the code page must be single-byte.
#include <string>

namespace benchcal {

// 1.1 written the way the program writes numbers ("#.00" pattern and the C
// library), each joined by a blank.
std::string FormattedOnePointOne();
// The program's numbers use "." when each formatting of 1.1 has it second.
bool DecimalSymbolIsPoint(const std::string& formatted);

// The character set of the user's locale ("UTF-8", "GBK", ...).
std::string LocaleCodeset();
// True for the double-byte character sets of East Asian locales.
bool CodesetIsDoubleByte(const std::string& codeset);

}  // namespace benchcal
