/*
 * Helpers for the start-up environment checks: one builds a test string of 1.1 formatted three
 * ways, one checks that each word has '.' second, and two read the locale's codeset and classify
 * it.
 */
#include "ui/startup_checks.h"

#include "core/numtext.h"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace benchcal {

std::string FormattedOnePointOne() {
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.2f", 1.1);
    // Three words joined by blanks, which DecimalSymbolIsPoint splits apart again.
    return FormatNumber(1.1, "#.00") + " " + printed + " " + PlainNumber(1.1);
}

bool DecimalSymbolIsPoint(const std::string& formatted) {
    std::istringstream words(formatted);
    std::string word;
    bool any = false;
    while (words >> word) {
        // A word shorter than two characters, or with anything other than '.' second, fails; an
        // empty string fails through any.
        if (word.size() < 2 || word[1] != '.')
            return false;
        any = true;
    }
    return any;
}

std::string LocaleCodeset() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr ? codeset : "";
}

bool CodesetIsDoubleByte(const std::string& codeset) {
    static const std::array<const char*, 17> doubleByte = {
        "GB2312", "GBK", "GB18030", "BIG5", "BIG5-HKSCS", "BIG5HKSCS", "EUC-JP", "EUCJP", "SHIFT_JIS",
        "SJIS", "EUC-KR", "EUCKR", "EUC-TW", "CP932", "CP936", "CP949", "CP950"};
    // Upper-cased first so that "gbk" matches "GBK", but the match is exact, so a name with a
    // suffix is not found.
    std::string upper = codeset;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return std::find(doubleByte.begin(), doubleByte.end(), upper) != doubleByte.end();
}

}  // namespace benchcal
