/*
 * Writes a Workbook as a binary spreadsheet file made of little-endian records, each a 16-bit id,
 * a 16-bit length and its data, assembled with Bytes. workbookStream first builds every sheet's
 * record stream, which registers each cell format in StyleTable and each text in StringTable; only
 * then does it write the global records, including those two tables, and append the sheets,
 * patching each sheet's stream position into its sheet record. Formulas are written as tokens in
 * reverse Polish order from their parsed nodes. xlsFileBytes packs the whole stream into a
 * compound file as "Workbook", and saveXlsFile writes those bytes to disk.
 */
#include "workbook/xls_writer.h"

#include "workbook/compound_file.h"
#include "core/text_file.h"
#include "workbook/evaluator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace benchcal::workbook {

namespace {

// Record numbers of the file format.
enum Rec : std::uint16_t {
    kBof = 0x0809, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D, kDateMode = 0x0022,
    kFont = 0x0031, kFormat = 0x041E, kXf = 0x00E0, kStyle = 0x0293, kPalette = 0x0092,
    kBoundSheet = 0x0085, kSst = 0x00FC, kExtSst = 0x00FF, kContinue = 0x003C,
    kDimensions = 0x0200, kColInfo = 0x007D, kNumber = 0x0203, kLabelSst = 0x00FD, kBlank = 0x0201,
    kFormula = 0x0006, kString = 0x0207, kWindow2 = 0x023E, kPrintGridlines = 0x002B,
    kWsBool = 0x0081, kLeftMargin = 0x0026, kRightMargin = 0x0027, kTopMargin = 0x0028,
    kBottomMargin = 0x0029, kSetup = 0x00A1,
};

// Largest data part of one record; only the string table splits its data over continuation records
// to stay within it.
constexpr std::size_t kMaxRecordData = 8224;
// The first 15 XF records are style XFs, so cell XFs are numbered from here and the first format
// xfFor sees gets index 15.
constexpr int kStyleXfCount = 15;
// Font colour index meaning automatic; fonts with black text use it instead of a palette entry.
constexpr std::uint16_t kAutoColor = 0x7FFF;

class Bytes {
public:
    // All multi-byte values are little-endian: u16(0x1234) appends 0x34, then 0x12.
    void u8(unsigned v) { s_.push_back(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v) { u8(v); u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    // Doubles are stored as their 64-bit pattern, low 32 bits first.
    void f64(double v) { const auto bits = std::bit_cast<std::uint64_t>(v); u32(bits & 0xFFFFFFFFu); u32(bits >> 32); }
    void raw(const std::string& b) { s_ += b; }
    std::size_t size() const { return s_.size(); }
    const std::string& str() const { return s_; }
    std::string& str() { return s_; }

    // The length field is 16 bits; the data follows the 4-byte header directly.
    void record(std::uint16_t id, const Bytes& data)
    {
        u16(id);
        u16(static_cast<unsigned>(data.size()));
        raw(data.str());
    }

private:
    std::string s_;
};

// True when every character is below U+0100, so one byte each can hold it; an empty string counts
// as compressible.
bool isCompressible(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// The characters of a string with their option byte: one byte per
// character when all fit, otherwise UTF-16.
void stringBody(Bytes& b, const QString& s)
{
    const bool compressed = isCompressible(s);
    b.u8(compressed ? 0x00 : 0x01);
    for (QChar c : s) {
        if (compressed)
            b.u8(c.unicode());
        else
            b.u16(c.unicode());
    }
}

void shortString(Bytes& b, const QString& s)
{
    // At most 255 characters with a one-byte character count; longer text is cut, not rejected.
    const QString cut = s.left(255);
    b.u8(static_cast<unsigned>(cut.size()));
    stringBody(b, cut);
}

void longString(Bytes& b, const QString& s)
{
    // Same with a two-byte count and at most 32767 characters; the count is in characters, not
    // bytes.
    const QString cut = s.left(32767);
    b.u16(static_cast<unsigned>(cut.size()));
    stringBody(b, cut);
}

std::uint8_t errorCode(CellError e)
{
    // Circular has no code of its own and is written with the #VALUE! code 0x0F, as is anything
    // outside the enum.
    switch (e) {
    case CellError::Null: return 0x00;
    case CellError::Div0: return 0x07;
    case CellError::Value: return 0x0F;
    case CellError::Ref: return 0x17;
    case CellError::Name: return 0x1D;
    case CellError::Num: return 0x24;
    case CellError::NA: return 0x2A;
    case CellError::Circular: return 0x0F;
    }
    return 0x0F;
}

// --- formula tokens ----------------------------------------------------

void refBody(Bytes& b, const RefOperand& r)
{
    // Rows and columns are stored zero-based, and bits 14 and 15 of the column word are set when
    // the column or row is relative: relative B3 gives row 2 and column word 0xC001, absolute $B$3
    // gives 0x0001.
    b.u16(static_cast<unsigned>(r.row - 1));
    b.u16(static_cast<unsigned>(r.col - 1) | (r.absCol ? 0 : 0x4000) | (r.absRow ? 0 : 0x8000));
}

std::uint8_t binaryToken(BinaryOp op)
{
    // Indexed by the BinaryOp value, so this table's order has to follow the enumerators' order.
    static constexpr std::uint8_t kTokens[] = {0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                               0x0B, 0x0E, 0x09, 0x0A, 0x0D, 0x0C};
    return kTokens[static_cast<int>(op)];
}

// Writes the node in reverse Polish order. cls is the operand class the
// position asks for: 'R' reference, 'V' value.
void tokens(Bytes& b, const Node& node, char cls)
{
    // The class bits are ORed into reference and area tokens only; other operands ignore them.
    const unsigned classBits = cls == 'R' ? 0x20 : 0x40;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) {
                // Whole numbers 0 to 65535 take the short integer token with two bytes (12 is 0x1E
                // 0C 00); fractions, negatives and larger numbers take the 8-byte double token.
                if (v >= 0 && v <= 65535 && v == std::floor(v)) {
                    b.u8(0x1E);
                    b.u16(static_cast<unsigned>(v));
                } else {
                    b.u8(0x1F);
                    b.f64(v);
                }
            } else if constexpr (std::is_same_v<T, QString>) {
                b.u8(0x17);
                shortString(b, v);
            } else if constexpr (std::is_same_v<T, bool>) {
                b.u8(0x1D);
                b.u8(v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, CellError>) {
                b.u8(0x1C);
                b.u8(errorCode(v));
            } else if constexpr (std::is_same_v<T, RefOperand>) {
                b.u8(0x04 | classBits);
                refBody(b, v);
            } else if constexpr (std::is_same_v<T, AreaOperand>) {
                // Both rows come first, then both column words, each with the same relative bits
                // as refBody.
                b.u8(0x05 | classBits);
                b.u16(static_cast<unsigned>(v.first.row - 1));
                b.u16(static_cast<unsigned>(v.last.row - 1));
                b.u16(static_cast<unsigned>(v.first.col - 1) | (v.first.absCol ? 0 : 0x4000) | (v.first.absRow ? 0 : 0x8000));
                b.u16(static_cast<unsigned>(v.last.col - 1) | (v.last.absCol ? 0 : 0x4000) | (v.last.absRow ? 0 : 0x8000));
            } else if constexpr (std::is_same_v<T, Node::Unary>) {
                // Operands of operators are always asked for as values, and the operator token
                // follows its operands, as reverse Polish order requires.
                tokens(b, *v.operand, 'V');
                b.u8(v.op == UnaryOp::Plus ? 0x12 : v.op == UnaryOp::Minus ? 0x13 : 0x14);
            } else if constexpr (std::is_same_v<T, Node::Binary>) {
                tokens(b, *v.lhs, 'V');
                tokens(b, *v.rhs, 'V');
                b.u8(binaryToken(v.op));
            } else if constexpr (std::is_same_v<T, Node::Call>) {
                // Each argument takes the class functionArgClass gives for its position;
                // variable-count functions write the argument count before the function index,
                // fixed ones only the index.
                const FunctionInfo& f = *v.function;
                for (std::size_t i = 0; i < v.args.size(); ++i)
                    tokens(b, *v.args[i], functionArgClass(f, static_cast<int>(i)));
                if (functionHasVariableArgs(f)) {
                    b.u8(0x42);
                    b.u8(static_cast<unsigned>(v.args.size()));
                } else {
                    b.u8(0x41);
                }
                b.u16(static_cast<unsigned>(functionFileIndex(f)));
            } else {
                // The remaining node kind wraps one inner node; it passes on the class its own
                // position asked for and is followed by token 0x15.
                tokens(b, *v.inner, cls);
                b.u8(0x15);
            }
        },
        node.v);
}

// --- formats -------------------------------------------------------------

struct FontKey {
    bool bold;
    bool italic;
    // Size in twentieths of a point: 10 pt is 200.
    int twips;
    // A palette index or kAutoColor, not an RGB value.
    std::uint32_t color;
    bool operator==(const FontKey&) const = default;
};

// The standard 56-colour palette (indexes 8 to 63).
constexpr std::array<std::uint32_t, 56> kDefaultPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

struct BuiltinFormat {
    const char* pattern;
    int index;
};
// Patterns with built-in format numbers, which need no format record; any other pattern gets a
// number from 164 up in formatIndex.
constexpr BuiltinFormat kBuiltinFormats[] = {
    {"General", 0}, {"0", 1}, {"0.00", 2}, {"#,##0", 3}, {"#,##0.00", 4},
    {"0%", 9}, {"0.00%", 10}, {"0.00E+00", 11}, {"@", 49},
};

// None and any value outside the enum give 0.
unsigned borderCode(BorderStyle s)
{
    switch (s) {
    case BorderStyle::None: return 0;
    case BorderStyle::Thin: return 1;
    case BorderStyle::Medium: return 2;
    case BorderStyle::Thick: return 5;
    case BorderStyle::Double: return 6;
    }
    return 0;
}

// Fonts, number formats and cell styles of the whole book, collected from
// its cells.
class StyleTable {
public:
    // Formats are compared whole, so the first occurrence of a format fixes its XF index;
    // registering its font and number format here fixes their indexes before write runs.
    int xfFor(const CellFormat& f)
    {
        const auto it = std::find(xfs_.begin(), xfs_.end(), f);
        if (it != xfs_.end())
            return kStyleXfCount + static_cast<int>(it - xfs_.begin());
        xfs_.push_back(f);
        fontIndex(f);
        formatIndex(f.numberFormat);
        return kStyleXfCount + static_cast<int>(xfs_.size() - 1);
    }

    void write(Bytes& out)
    {
        // The first four fonts are the defaults; the file format has no
        // font number 4, so the ones after them start at 5.
        for (int i = 0; i < 4; ++i)
            fontRecord(out, FontKey{false, false, 200, kAutoColor});
        // write has to come after every xfFor call: it writes only the fonts, formats and palette
        // registered so far, and calling fontIndex again below finds the existing entries.
        for (const FontKey& k : fonts_)
            fontRecord(out, k);
        for (const auto& [pattern, index] : customFormats_) {
            Bytes b;
            b.u16(static_cast<unsigned>(index));
            longString(b, pattern);
            out.record(kFormat, b);
        }
        // Style XFs pass 0xFFF5, which has the 0x0004 bit xfRecord tests; cell XFs pass 0x0001,
        // which lacks it.
        for (int i = 0; i < kStyleXfCount; ++i)
            xfRecord(out, 0, 0, 0xFFF5, CellFormat{});
        for (const CellFormat& f : xfs_)
            xfRecord(out, fontIndex(f), formatIndex(f.numberFormat), 0x0001, f);
        Bytes style;
        style.u16(0x8000);
        style.u8(0x00);
        style.u8(0xFF);
        out.record(kStyle, style);
        // A palette record is written only when colorIndex replaced an entry.
        if (palette_ != kDefaultPalette) {
            Bytes b;
            b.u16(static_cast<unsigned>(palette_.size()));
            for (std::uint32_t rgb : palette_) {
                b.u8(rgb >> 16);
                b.u8(rgb >> 8);
                b.u8(rgb);
                b.u8(0);
            }
            out.record(kPalette, b);
        }
    }

private:
    int fontIndex(const CellFormat& f)
    {
        // Black text uses kAutoColor and leaves the palette alone; a size of 10.5 pt becomes 210
        // twips.
        const FontKey key{f.bold, f.italic, static_cast<int>(std::lround(f.fontSize * 20)),
                          f.fontColor == kBlack ? kAutoColor : colorIndex(f.fontColor)};
        const auto it = std::find(fonts_.begin(), fonts_.end(), key);
        const auto pos = it == fonts_.end() ? (fonts_.push_back(key), fonts_.size() - 1) : it - fonts_.begin();
        // The first collected font is number 5, after the four defaults and the gap at 4.
        return static_cast<int>(pos) + 5;
    }

    // A palette index for the colour, taking over entries from the end of
    // the palette for colours it lacks.
    std::uint16_t colorIndex(std::uint32_t rgb)
    {
        const auto it = std::find(palette_.begin(), palette_.end(), rgb);
        if (it != palette_.end())
            return static_cast<std::uint16_t>(8 + (it - palette_.begin()));
        // The first unknown colour takes the last slot (index 8 + 55 = 63), the next one 62, and
        // so on; replaced_ counts them, and a later lookup of the same colour finds it in its
        // slot.
        const std::size_t slot = palette_.size() - 1 - std::min<std::size_t>(replaced_++, palette_.size() - 1);
        palette_[slot] = rgb;
        return static_cast<std::uint16_t>(8 + slot);
    }

    int formatIndex(const QString& pattern)
    {
        for (const auto& b : kBuiltinFormats) {
            if (pattern == QLatin1String(b.pattern))
                return b.index;
        }
        const auto it = std::find_if(customFormats_.begin(), customFormats_.end(),
                                     [&](const auto& c) { return c.first == pattern; });
        if (it != customFormats_.end())
            return it->second;
        // Custom formats are numbered from 164 in order of first use: "0.000" first gets 164, a
        // second new pattern 165; repeats return their number.
        const int index = 164 + static_cast<int>(customFormats_.size());
        customFormats_.emplace_back(pattern, index);
        return index;
    }

    static void fontRecord(Bytes& out, const FontKey& k)
    {
        Bytes b;
        b.u16(static_cast<unsigned>(k.twips));
        // Readers of the older layout take bold from the option bits.
        b.u16((k.bold ? 0x0001 : 0) | (k.italic ? 0x0002 : 0));
        b.u16(k.color);
        // Weight 700 for bold, 400 otherwise.
        b.u16(k.bold ? 700 : 400);
        b.u16(0);  // super/subscript
        b.u8(0);   // underline
        b.u8(0);   // family
        b.u8(0);   // character set
        b.u8(0);
        shortString(b, QStringLiteral("Arial"));
        out.record(kFont, b);
    }

    static void xfRecord(Bytes& out, int font, int numberFormat, unsigned typeAndParent, const CellFormat& f)
    {
        // The 0x0004 bit of the type word marks a style XF; only cell XFs set the attribute byte
        // to 0xFC.
        const bool isStyle = typeAndParent & 0x0004;
        Bytes b;
        b.u16(static_cast<unsigned>(font));
        b.u16(static_cast<unsigned>(numberFormat));
        b.u16(typeAndParent);
        b.u8(static_cast<unsigned>(f.align) | 0x20);  // vertical: bottom
        b.u8(0);                                      // rotation
        b.u8(0);                                      // indent
        b.u8(isStyle ? 0x00 : 0xFC);                  // attributes this style sets
        const Borders& d = f.borders;
        // Four bits per side, left lowest: thin left with medium bottom gives 1 | 2 << 12 =
        // 0x2001.
        b.u16(borderCode(d.left) | borderCode(d.right) << 4 | borderCode(d.top) << 8 | borderCode(d.bottom) << 12);
        b.u16(0x40 | 0x40 << 7);                 // left and right border colour: automatic
        b.u32(0x40u | 0x40u << 7 | 0x40u << 14); // top, bottom, diagonal colour; no fill
        b.u16(0x40 | 0x41 << 7);                 // fill colours: automatic
        out.record(kXf, b);
    }

    std::vector<CellFormat> xfs_;
    std::vector<FontKey> fonts_;
    std::vector<std::pair<QString, int>> customFormats_;
    std::array<std::uint32_t, 56> palette_ = kDefaultPalette;
    std::size_t replaced_ = 0;
};

// Shared strings of the whole book, each stored once.
class StringTable {
public:
    // Every call counts toward the total of uses, and a string seen for the first time gets the
    // next index: "a", "b", "a" return 0, 1, 0 with total 3 and two unique strings.
    std::uint32_t indexOf(const QString& s)
    {
        ++total_;
        const auto [it, added] = index_.try_emplace(s, static_cast<std::uint32_t>(strings_.size()));
        if (added)
            strings_.push_back(s);
        return it->second;
    }

    // The table and its index; records longer than the limit go on in
    // continuation records, a string split between them restarting with
    // its option byte.
    void write(Bytes& out) const
    {
        // Strings per index bucket: at least 8, more above 1024 strings so there are at most 128
        // buckets; 2000 strings give 16 per bucket.
        const std::size_t perBucket = std::max<std::size_t>(8, (strings_.size() + 127) / 128);
        Bytes ext;
        ext.u16(static_cast<unsigned>(perBucket));

        std::string body;
        // Stream position of the record the body will become; flush moves it past each record
        // written.
        std::size_t recordStart = out.size();
        auto flush = [&](std::uint16_t id) {
            Bytes rec;
            rec.raw(body);
            out.record(id, rec);
            body.clear();
            recordStart = out.size();
        };
        Bytes head;
        head.u32(total_);
        head.u32(static_cast<std::uint32_t>(strings_.size()));
        body = head.str();
        std::uint16_t id = kSst;
        for (std::size_t n = 0; n < strings_.size(); ++n) {
            const QString& s = strings_[n];
            const bool compressed = isCompressible(s);
            const std::size_t charSize = compressed ? 1 : 2;
            // A string's 3-byte header and its first character are never split: if they do not
            // fit, a new continuation record starts first.
            if (body.size() + 3 + charSize > kMaxRecordData) {
                flush(id);
                id = kContinue;
            }
            // Each bucket's first string is indexed by its absolute stream position and by its
            // offset within its record, both counting the 4-byte record header.
            if (n % perBucket == 0) {
                ext.u32(static_cast<std::uint32_t>(recordStart + 4 + body.size()));
                ext.u16(static_cast<unsigned>(4 + body.size()));
                ext.u16(0);
            }
            Bytes h;
            // Count and characters both stop at 32767, matching longString.
            h.u16(static_cast<unsigned>(std::min<qsizetype>(s.size(), 32767)));
            h.u8(compressed ? 0x00 : 0x01);
            body += h.str();
            for (qsizetype i = 0; i < std::min<qsizetype>(s.size(), 32767); ++i) {
                // When a record fills mid-string, the continuation record starts with the option
                // byte again before the rest of the characters.
                if (body.size() + charSize > kMaxRecordData) {
                    flush(id);
                    id = kContinue;
                    body.push_back(compressed ? 0x00 : 0x01);
                }
                Bytes c;
                if (compressed)
                    c.u8(s[i].unicode());
                else
                    c.u16(s[i].unicode());
                body += c.str();
            }
        }
        // The final flush always writes, so a book without text still gets a table holding only
        // its two counts.
        flush(id);
        out.record(kExtSst, ext);
    }

private:
    std::uint32_t total_ = 0;
    std::vector<QString> strings_;
    std::unordered_map<QString, std::uint32_t> index_;
};

// Rows and columns are zero-based in the file.
void cellHeader(Bytes& b, int row, int col, int xf)
{
    b.u16(static_cast<unsigned>(row - 1));
    b.u16(static_cast<unsigned>(col - 1));
    b.u16(static_cast<unsigned>(xf));
}

void formulaRecord(Bytes& out, const Sheet::CellView& cell, int xf)
{
    Bytes b;
    cellHeader(b, cell.row, cell.col, xf);
    const Value& v = cell.value;
    QString stringResult;
    bool hasString = false;
    // A numeric result is stored as the 8-byte double itself.
    if (v.isNumber()) {
        b.f64(v.number());
    } else {
        // Non-numeric results: a type byte, the value in byte 2, 0xFFFF at the end.
        std::array<std::uint8_t, 8> r{0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        // Non-empty text keeps type 0 and goes in a string record written straight after the
        // formula record; empty text and empty values get type 3, truth values 1 with the value in
        // byte 2, errors 2 with their code.
        if (v.isText() && !v.text().isEmpty()) {
            hasString = true;
            stringResult = v.text();
        } else if (v.isText() || v.isEmpty()) {
            r[0] = 3;
        } else if (v.isBool()) {
            r[0] = 1;
            r[2] = v.truth() ? 1 : 0;
        } else {
            r[0] = 2;
            r[2] = errorCode(v.error());
        }
        for (auto byte : r)
            b.u8(byte);
    }
    b.u16(0);  // the stored result is current
    b.u32(0);
    Bytes rpn;
    // The formula root is written as a value operand.
    tokens(rpn, cell.content.formula->root(), 'V');
    b.u16(static_cast<unsigned>(rpn.size()));
    b.raw(rpn.str());
    out.record(kFormula, b);
    if (hasString) {
        Bytes s;
        longString(s, stringResult);
        out.record(kString, s);
    }
}

void pageRecords(Bytes& out, const PageSetup& page)
{
    Bytes grid;
    grid.u16(page.gridLines ? 1 : 0);
    out.record(kPrintGridlines, grid);
    Bytes wsbool;
    // Bit 0x0100 is added when the page is to fit the width; the other bits are fixed.
    wsbool.u16(0x04C1 | (page.fitToWidth ? 0x0100 : 0));
    out.record(kWsBool, wsbool);
    // One margin for all four sides, millimetres to inches: 20 mm gives about 0.787.
    const double inches = page.marginMm / 25.4;
    for (const std::uint16_t id : {kLeftMargin, kRightMargin, kTopMargin, kBottomMargin}) {
        Bytes m;
        m.f64(inches);
        out.record(id, m);
    }
    Bytes setup;
    setup.u16(9);    // A4
    setup.u16(100);  // scale %
    setup.u16(1);    // first page number
    // These fit fields are always written; page.fitToWidth only changes the bit in the record
    // above.
    setup.u16(1);    // fit: one page wide
    setup.u16(0);    // as many pages high as needed
    // 0 for landscape, 2 for portrait.
    setup.u16(page.landscape ? 0x0000 : 0x0002);
    setup.u16(600);
    setup.u16(600);
    setup.f64(0.5);
    setup.f64(0.5);
    setup.u16(1);
    out.record(kSetup, setup);
}

std::string sheetStream(const Sheet& sheet, bool selected, StyleTable& styles, StringTable& strings)
{
    Bytes out;
    Bytes bof;
    // Same fields as the book's own header except the second, 0x0010 here against 0x0005 there.
    for (unsigned v : {0x0600u, 0x0010u, 0x0DBBu, 0x07CCu})
        bof.u16(v);
    bof.u32(0);
    bof.u32(6);
    out.record(kBof, bof);
    pageRecords(out, sheet.pageSetup());
    // Each width gets its own record covering a single column.
    for (const auto& [col, width] : sheet.columnWidths()) {
        Bytes b;
        b.u16(static_cast<unsigned>(col - 1));
        b.u16(static_cast<unsigned>(col - 1));
        // Widths are stored in 1/256 of a character and clamped to 16 bits: 12.5 gives 3200.
        b.u16(static_cast<unsigned>(std::clamp(std::lround(width * 256), 0L, 65535L)));
        b.u16(kStyleXfCount);
        b.u16(0);
        b.u16(0);
        out.record(kColInfo, b);
    }
    Bytes dim;
    dim.u32(0);
    // Rows and columns start at 0 and end at lastRow and lastCol as the sheet reports them.
    dim.u32(static_cast<std::uint32_t>(sheet.lastRow()));
    dim.u16(0);
    dim.u16(static_cast<unsigned>(sheet.lastCol()));
    dim.u16(0);
    out.record(kDimensions, dim);

    sheet.forEachCell([&](const Sheet::CellView& cell) {
        // Getting the XF here registers the format in the shared table, which is why all sheets
        // are built before the global records.
        const int xf = styles.xfFor(cell.format);
        Bytes b;
        cellHeader(b, cell.row, cell.col, xf);
        switch (cell.content.kind) {
        case CellKind::Empty:
            out.record(kBlank, b);
            break;
        case CellKind::Number:
            b.f64(cell.content.number);
            out.record(kNumber, b);
            break;
        case CellKind::Text:
            b.u32(strings.indexOf(cell.content.text));
            out.record(kLabelSst, b);
            break;
        // Formula cells store their current value as the result, next to the tokens.
        case CellKind::Formula:
            formulaRecord(out, cell, xf);
            break;
        }
    });

    Bytes window;
    // The selected sheet's window record differs only in this first word.
    window.u16(selected ? 0x06B6 : 0x00B6);
    window.u16(0);
    window.u16(0);
    window.u16(0x40);
    window.u16(0);
    window.u16(0);
    window.u16(0);
    window.u32(0);
    out.record(kWindow2, window);
    out.record(kEof, Bytes{});
    return out.str();
}

std::string workbookStream(const Workbook& book)
{
    StyleTable styles;
    StringTable strings;
    // Sheets go first: their cells fill styles and strings, which the global records below then
    // write.
    std::vector<std::string> sheets;
    for (int i = 1; i <= book.sheetCount(); ++i)
        sheets.push_back(sheetStream(book.sheet(i), i == book.currentSheetNumber(), styles, strings));

    Bytes g;
    Bytes bof;
    for (unsigned v : {0x0600u, 0x0005u, 0x0DBBu, 0x07CCu})
        bof.u16(v);
    bof.u32(0);
    bof.u32(6);
    g.record(kBof, bof);
    Bytes codepage;
    codepage.u16(1200);
    g.record(kCodepage, codepage);
    Bytes window;
    for (unsigned v : {0u, 0u, 0x3A5Cu, 0x23BEu, 0x0038u})
        window.u16(v);
    // Zero-based number of the sheet shown on opening.
    window.u16(static_cast<unsigned>(book.currentSheetNumber() - 1));
    window.u16(0);
    window.u16(1);
    window.u16(0x0258);
    g.record(kWindow1, window);
    Bytes dateMode;
    dateMode.u16(0);
    g.record(kDateMode, dateMode);
    styles.write(g);

    std::vector<std::size_t> offsetFields;
    for (int i = 1; i <= book.sheetCount(); ++i) {
        Bytes b;
        b.u32(0);  // stream position of the sheet, filled in below
        b.u8(0);
        b.u8(0);
        // Sheet names are cut to 31 characters.
        shortString(b, book.sheetName(i).left(31));
        // Position of the 4-byte stream position field: the record start plus its 4-byte header.
        offsetFields.push_back(g.size() + 4);
        g.record(kBoundSheet, b);
    }
    strings.write(g);
    g.record(kEof, Bytes{});

    std::string stream = g.str();
    // The first sheet starts right after the global records, each later one after the sheets
    // before it.
    std::size_t position = stream.size();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        Bytes pos;
        pos.u32(static_cast<std::uint32_t>(position));
        stream.replace(offsetFields[i], 4, pos.str());
        position += sheets[i].size();
    }
    for (const auto& s : sheets)
        stream += s;
    // Some readers refuse a workbook stream shorter than the small-stream
    // limit of the container.
    if (stream.size() < 4096)
        stream.resize(4096, '\0');
    return stream;
}

}  // namespace

QByteArray xlsFileBytes(const Workbook& book, QString* error)
{
    // error may be null; in every failure case the result is empty.
    if (book.sheetCount() == 0) {
        if (error)
            *error = QStringLiteral("the workbook has no sheets");
        return {};
    }
    std::string why;
    const auto file = packCompoundFile("Workbook", workbookStream(book), why);
    if (!file) {
        if (error)
            *error = QString::fromStdString(why);
        return {};
    }
    return QByteArray(file->data(), static_cast<qsizetype>(file->size()));
}

bool saveXlsFile(const Workbook& book, const QString& path, QString* error)
{
    const QByteArray bytes = xlsFileBytes(book, error);
    // An empty result means xlsFileBytes has already set error.
    if (bytes.isEmpty())
        return false;
    std::string why;
    if (!WriteFileWhole(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                        &why)) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    return true;
}

}  // namespace benchcal::workbook
