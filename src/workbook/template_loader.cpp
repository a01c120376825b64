/*
 * Builds a Workbook from a line-based template language. Loader::run first flattens the text,
 * expanding includes up to 8 levels deep from the include folder, into lines tagged with their
 * "file:line". It then runs each line as a statement: block definitions, named formats, sheets and
 * block uses, and after a sheet exists, widths, page setup, styles, cell values and formulas. A
 * block is replayed statement by statement while rowOffset_ moves every parsed address down, and
 * sheet_ is the sheet that later statements write to. The first failure stops loading, and its
 * message becomes the error of the returned TemplateLoad.
 */
#include "workbook/template_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <functional>

namespace benchcal::workbook {

namespace {

// One trimmed template line that is neither blank nor a comment, with its place of origin, so
// errors can name the included file it came from.
struct Line {
    QString text;
    QString where;  // "file:line"
};

// Splits on blanks; "quoted text" (with "" for a quote) is one token and
// keeps its quotes so that callers can tell text from numbers.
QStringList tokenize(const QString& line)
{
    QStringList tokens;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool quoted = false;
        // Each quote toggles quoted mode, so blanks inside quotes stay in the token, and ""
        // toggles twice; A1 "a b" gives the tokens A1 and "a b", and an unmatched quote takes the
        // rest of the line.
        while (i < line.size() && (quoted || !line[i].isSpace())) {
            if (line[i] == u'"')
                quoted = !quoted;
            ++i;
        }
        tokens << line.mid(start, i - start);
    }
    return tokens;
}

bool isQuoted(const QString& token)
{
    // A lone " is not quoted text; both the opening and closing quote are needed.
    return token.size() >= 2 && token.startsWith(u'"') && token.endsWith(u'"');
}

QString unquote(const QString& token)
{
    // The outer quotes are stripped, then each doubled quote becomes one, so "say ""hi""" becomes
    // say "hi".
    return token.mid(1, token.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

// The value after "key=", unquoted.
QString optionValue(const QString& token)
{
    // Everything after the first '='; a token without '=' gives an empty value.
    const QString v = token.section(u'=', 1);
    return isQuoted(v) ? unquote(v) : v;
}

std::optional<BorderStyle> borderStyle(const QString& name)
{
    static const QHash<QString, BorderStyle> kStyles = {
        {QStringLiteral("none"), BorderStyle::None},     {QStringLiteral("thin"), BorderStyle::Thin},
        {QStringLiteral("medium"), BorderStyle::Medium}, {QStringLiteral("thick"), BorderStyle::Thick},
        {QStringLiteral("double"), BorderStyle::Double},
    };
    const auto it = kStyles.find(name);
    // Names are matched exactly, so case matters.
    return it == kStyles.end() ? std::nullopt : std::optional(*it);
}

std::optional<HAlign> alignment(const QString& name)
{
    static const QHash<QString, HAlign> kAlign = {
        {QStringLiteral("general"), HAlign::General}, {QStringLiteral("left"), HAlign::Left},
        {QStringLiteral("center"), HAlign::Center},   {QStringLiteral("right"), HAlign::Right},
    };
    const auto it = kAlign.find(name);
    return it == kAlign.end() ? std::nullopt : std::optional(*it);
}

// Holds the state that statements share: the current sheet, the named formats and blocks, and the
// row offset and nesting depth of the blocks in use. parseTemplate reads book and error after run.
class Loader {
public:
    explicit Loader(QString includeFolder) : folder_(std::move(includeFolder)) {}

    // All lines are collected before any statement runs, so a failed include stops loading before
    // the workbook is touched.
    bool run(const QString& text, const QString& source)
    {
        std::vector<Line> lines;
        if (!collect(text, source, lines, 0))
            return false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // statement may move i past the body of a block definition.
            if (!statement(lines, i))
                return false;
        }
        return true;
    }

    Workbook book;
    QString error;

private:
    bool fail(const QString& where, const QString& message)
    {
        // Only the latest message is kept, and fail returns false so callers can return its result
        // directly.
        error = where + QStringLiteral(": ") + message;
        return false;
    }

    // Reads the lines, expanding includes.
    bool collect(const QString& text, const QString& source, std::vector<Line>& out, int depth)
    {
        const QStringList raw = text.split(u'\n');
        for (qsizetype n = 0; n < raw.size(); ++n) {
            // Lines are trimmed, so indentation is free and a '#' comment must take a whole line.
            const QString line = raw[n].trimmed();
            const QString where = source + u':' + QString::number(n + 1);
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            if (!line.startsWith(QStringLiteral("include ")) && line != u"include") {
                out.push_back({line, where});
                continue;
            }
            const QStringList t = tokenize(line);
            if (t.size() != 2 || !isQuoted(t[1]))
                return fail(where, QStringLiteral("include needs one quoted file name"));
            // depth counts nested files, with the top text at 0, so includes go at most 8 levels
            // deep.
            if (depth >= 8)
                return fail(where, QStringLiteral("includes nested too deeply"));
            const QString name = unquote(t[1]);
            // Every include, nested or not, is looked up in the top-level folder, not next to the
            // file that includes it.
            QFile file(folder_ + u'/' + name);
            if (!file.open(QIODevice::ReadOnly))
                return fail(where, QStringLiteral("cannot read \"%1\"").arg(name));
            // Included lines are spliced into out in place, tagged with the included file's name.
            if (!collect(QString::fromUtf8(file.readAll()), name, out, depth + 1))
                return false;
        }
        return true;
    }

    // Dispatches on the first token; i is passed by reference because a block definition consumes
    // its body lines.
    bool statement(const std::vector<Line>& lines, std::size_t& i)
    {
        const Line& line = lines[i];
        const QStringList t = tokenize(line.text);
        // Collected lines are never blank, so t always has a first token.
        const QString& verb = t[0];
        if (verb == u"block")
            return defineBlock(lines, i, t);
        if (verb == u"format")
            return defineFormat(line, t);
        if (verb == u"sheet") {
            if (t.size() != 2 || !isQuoted(t[1]))
                return fail(line.where, QStringLiteral("sheet needs one quoted name"));
            // Statements from here on write to the newly added sheet.
            sheet_ = &book.addSheet(unquote(t[1]));
            return true;
        }
        if (verb == u"use")
            return useBlock(line, t);
        if (!sheet_)
            return fail(line.where, QStringLiteral("\"%1\" before the first sheet").arg(verb));
        if (verb == u"width")
            return width(line, t);
        if (verb == u"page")
            return page(line, t);
        if (verb == u"style")
            return style(line, t);
        if (verb == u"down")
            return down(line, t);
        if (verb == u"series")
            return series(line, t);
        // Anything else must start with a cell or range address, or cells reports an unknown
        // statement.
        return cells(line, t);
    }

    bool defineBlock(const std::vector<Line>& lines, std::size_t& i, const QStringList& t)
    {
        if (t.size() != 2)
            return fail(lines[i].where, QStringLiteral("block needs one name"));
        std::vector<Line> body;
        const QString where = lines[i].where;
        // The first end line closes the block, even after a nested block line, and i is left on it
        // so the caller continues after it; defining a name again replaces its body.
        for (++i; i < lines.size(); ++i) {
            if (lines[i].text == u"end") {
                blocks_[t[1]] = body;
                return true;
            }
            body.push_back(lines[i]);
        }
        return fail(where, QStringLiteral("block without end"));
    }

    // "use NAME" places the block where it was written; "use NAME at ROW"
    // moves its first row to ROW, so one table layout serves several places.
    bool useBlock(const Line& line, const QStringList& t)
    {
        // Accepts "use NAME" or "use NAME at ROW"; without at, the offset is 0.
        const bool moved = t.size() == 4 && t[2] == u"at";
        if ((t.size() != 2 && !moved) || !blocks_.contains(t[1]))
            return fail(line.where, QStringLiteral("unknown block"));
        bool ok = true;
        const int at = moved ? t[3].toInt(&ok) : 1;
        // A block placed at row 5 adds 4 to every row it writes; rows outside 1 to kMaxRows are
        // refused.
        if (!ok || at < 1 || at > kMaxRows)
            return fail(line.where, QStringLiteral("a block is placed at a row of the sheet"));
        // Blocks may use other blocks and their offsets add up; more than 8 nested uses stop
        // loading.
        if (++useDepth_ > 8)
            return fail(line.where, QStringLiteral("blocks used too deeply"));
        const int offset = at - 1;
        rowOffset_ += offset;
        // The body is copied, so a block redefined while it runs cannot change the lines being
        // replayed.
        const std::vector<Line> body = blocks_[t[1]];
        for (std::size_t j = 0; j < body.size(); ++j) {
            if (!statement(body, j))
                return false;
        }
        // Restored so that statements after the use see addresses as written.
        rowOffset_ -= offset;
        --useDepth_;
        return true;
    }

    // Addresses as written, moved down by the blocks in use.
    std::optional<CellRange> range(const QString& text) const
    {
        auto r = parseRange(text);
        if (r) {
            // B2:C3 inside "use T at 5" becomes B6:C7.
            r->first.row += rowOffset_;
            r->last.row += rowOffset_;
        }
        // Only the last corner is checked against the grid.
        return r && isValidCell(r->last.row, r->last.col) ? r : std::nullopt;
    }
    std::optional<CellRef> cell(const QString& text) const
    {
        const auto r = range(text);
        // Only ranges whose two corners are the same cell pass as a cell.
        return r && r->first == r->last ? std::optional(r->first) : std::nullopt;
    }

    bool defineFormat(const Line& line, const QStringList& t)
    {
        if (t.size() < 2)
            return fail(line.where, QStringLiteral("format needs a name"));
        CellFormat f;
        // Options apply left to right, and base= copies the named format over everything set
        // before it, so options after it refine the copy.
        for (qsizetype k = 2; k < t.size(); ++k) {
            const QString& opt = t[k];
            const QString key = opt.section(u'=', 0, 0);
            const QString value = optionValue(opt);
            bool ok = true;
            // An unknown base name falls through every branch and fails at the end.
            if (key == u"base" && formats_.contains(value)) {
                f = formats_[value];
            } else if (key == u"number") {
                f.numberFormat = value;
            } else if (opt == u"bold") {
                f.bold = true;
            } else if (opt == u"italic") {
                f.italic = true;
            } else if (key == u"size") {
                f.fontSize = value.toDouble(&ok);
            } else if (key == u"color" && value.startsWith(u'#') && value.size() == 7) {
                // Only #RRGGBB is taken; the six hex digits become the colour, and a bad digit
                // fails through ok.
                f.fontColor = value.mid(1).toUInt(&ok, 16);
            } else if (key == u"align" && alignment(value)) {
                f.align = *alignment(value);
            } else if (key.startsWith(QStringLiteral("border")) && borderStyle(value)) {
                const BorderStyle s = *borderStyle(value);
                Borders& b = f.borders;
                if (key == u"border")
                    b = {s, s, s, s};
                else if (key == u"border-left")
                    b.left = s;
                else if (key == u"border-right")
                    b.right = s;
                else if (key == u"border-top")
                    b.top = s;
                else if (key == u"border-bottom")
                    b.bottom = s;
                else
                    ok = false;
            } else {
                ok = false;
            }
            if (!ok)
                return fail(line.where, QStringLiteral("bad format option \"%1\"").arg(opt));
        }
        // Defining a format name again replaces the earlier definition for later statements.
        formats_[t[1]] = f;
        return true;
    }

    bool width(const Line& line, const QStringList& t)
    {
        // A single column such as C becomes C:C, so both forms go through the same range parse.
        const QString span = t.size() == 3 && !t[1].contains(u':') ? t[1] + u':' + t[1] : t.value(1);
        const auto cols = t.size() == 3 ? parseRange(span, true) : std::nullopt;
        bool ok = false;
        const double w = t.size() == 3 ? t[2].toDouble(&ok) : 0.0;
        // Both columns and a numeric width are needed; a wrong token count also fails here because
        // ok stays false.
        if (!cols || !ok)
            return fail(line.where, QStringLiteral("width needs columns and a width"));
        for (int c = cols->first.col; c <= cols->last.col; ++c)
            sheet_->setColumnWidth(c, w);
        return true;
    }

    bool page(const Line& line, const QStringList& t)
    {
        PageSetup& p = sheet_->pageSetup();
        // Each page line starts with fit-to-width off, while landscape, grid lines and margin
        // carry over from earlier page lines.
        p.fitToWidth = false;
        for (qsizetype k = 1; k < t.size(); ++k) {
            bool ok = true;
            if (t[k] == u"landscape")
                p.landscape = true;
            else if (t[k] == u"portrait")
                p.landscape = false;
            else if (t[k] == u"fit-width")
                p.fitToWidth = true;
            else if (t[k] == u"grid")
                p.gridLines = true;
            else if (t[k].startsWith(QStringLiteral("margin=")))
                p.marginMm = optionValue(t[k]).toDouble(&ok);
            else
                ok = false;
            if (!ok)
                return fail(line.where, QStringLiteral("bad page option \"%1\"").arg(t[k]));
        }
        return true;
    }

    bool style(const Line& line, const QStringList& t)
    {
        // Exactly "style RANGE FORMAT", where the format must be defined on an earlier line.
        const auto styled = t.size() == 3 ? range(t[1]) : std::nullopt;
        if (!styled || !formats_.contains(t[2]))
            return fail(line.where, QStringLiteral("style needs a range and a known format"));
        sheet_->setFormat(*styled, formats_[t[2]]);
        return true;
    }

    bool down(const Line& line, const QStringList& t)
    {
        const auto start = t.size() >= 2 ? cell(t[1]) : std::nullopt;
        if (!start)
            return fail(line.where, QStringLiteral("down needs a start cell"));
        for (qsizetype k = 2; k < t.size(); ++k) {
            // Values go down from the start cell, one row per token: down A1 1 2 "x" fills A1, A2
            // and A3.
            if (!put(start->row + static_cast<int>(k - 2), start->col, t[k], line))
                return false;
        }
        return true;
    }

    bool series(const Line& line, const QStringList& t)
    {
        const auto numbered = t.size() == 3 ? range(t[1]) : std::nullopt;
        if (!numbered || !isQuoted(t[2]))
            return fail(line.where, QStringLiteral("series needs a range and a quoted pattern"));
        const QString pattern = unquote(t[2]);
        // Cells are numbered row by row from 0, and each %1 gets the number: series A1:B2 "T%1"
        // gives T0 and T1 in row 1, T2 and T3 in row 2.
        int n = 0;
        for (int r = numbered->first.row; r <= numbered->last.row; ++r) {
            for (int c = numbered->first.col; c <= numbered->last.col; ++c)
                sheet_->setText(r, c, QString(pattern).replace(QStringLiteral("%1"), QString::number(n++)));
        }
        return true;
    }

    bool cells(const Line& line, const QStringList& t)
    {
        const auto cells = range(t[0]);
        if (!cells)
            return fail(line.where, QStringLiteral("unknown statement \"%1\"").arg(t[0]));
        // The rest of the raw line is used rather than the tokens, so a formula may contain
        // blanks.
        const QString rest = line.text.mid(t[0].size()).trimmed();
        if (rest.startsWith(u'='))
            return fillFormula(*cells, rest, line);
        // A line without a formula carries exactly one value, which is written into every cell of
        // the range.
        if (t.size() != 2)
            return fail(line.where, QStringLiteral("one value per cell line"));
        for (int r = cells->first.row; r <= cells->last.row; ++r) {
            for (int c = cells->first.col; c <= cells->last.col; ++c) {
                if (!put(r, c, t[1], line))
                    return false;
            }
        }
        return true;
    }

    bool fillFormula(const CellRange& range, const QString& text, const Line& line)
    {
        // The formula is parsed once, then shifted for each cell.
        const FormulaParse parsed = Formula::parse(text.mid(1));
        if (!parsed.formula)
            return fail(line.where, parsed.error);
        // Each cell gets the formula shifted by its distance from the range's top-left plus the
        // block's row offset; written for A2:A3 in a block used at row 5, it lands in A6 and A7,
        // shifted by 4 and 5 rows.
        for (int r = range.first.row; r <= range.last.row; ++r) {
            for (int c = range.first.col; c <= range.last.col; ++c) {
                // Relative references move with the block as with the fill.
                sheet_->setFormula(r, c, parsed.formula->shifted(r - range.first.row + rowOffset_, c - range.first.col));
            }
        }
        return true;
    }

    bool put(int row, int col, const QString& token, const Line& line)
    {
        // Quoted tokens are text and anything else must parse as a number; a write outside the
        // grid turns the setter's false into a "bad cell" error.
        if (isQuoted(token))
            return sheet_->setText(row, col, unquote(token)) || fail(line.where, QStringLiteral("bad cell"));
        double number = 0.0;
        if (!parseNumber(token, number))
            return fail(line.where, QStringLiteral("\"%1\" is neither a number nor quoted text").arg(token));
        return sheet_->setNumber(row, col, number) || fail(line.where, QStringLiteral("bad cell"));
    }

    QString folder_;
    Sheet* sheet_ = nullptr;
    QHash<QString, CellFormat> formats_;
    QHash<QString, std::vector<Line>> blocks_;
    int useDepth_ = 0;
    int rowOffset_ = 0;
};

}  // namespace

TemplateLoad parseTemplate(const QString& text, const QString& sourceName, const QString& includeFolder)
{
    Loader loader(includeFolder);
    // On the first failure, the loader's error is returned with no workbook.
    if (!loader.run(text, sourceName))
        return {std::nullopt, loader.error};
    loader.book.selectSheet(1);
    return {std::move(loader.book), {}};
}

TemplateLoad loadTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("%1: cannot read the template").arg(path)};
    const QFileInfo info(path);
    // Includes resolve against the template's own folder, and errors name the file without its
    // path.
    return parseTemplate(QString::fromUtf8(file.readAll()), info.fileName(), info.path());
}

TemplateLoad loadNamedTemplate(const QString& name)
{
    // Named templates come from the Qt resource system, so their includes are looked up under
    // :/templates as well.
    return loadTemplate(QStringLiteral(":/templates/") + name);
}

}  // namespace benchcal::workbook
