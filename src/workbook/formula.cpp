/*
 * Turns formula text into an immutable tree of shared Node values, prints a tree back as text, and
 * copies a tree with its relative references moved. A Lexer walks the text one token at a time,
 * and the Parser pulls tokens from it by recursive descent, with one method per precedence level
 * and nodes built through makeNode. The first error met is kept and ends the parse. nodeText
 * prints a tree without blanks, and shiftNode rebuilds it with references moved by shiftRef.
 * Function calls point into the evaluator's table, which supplies both the names printed back and
 * the file token data read by the functions at the end.
 */
#include "workbook/formula.h"

#include "workbook/cell_address.h"
#include "workbook/evaluator.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace benchcal::workbook {

namespace {

// Op covers every operator, whether one or two characters long; the parser tells them apart by the
// token text.
enum class Tok { End, Number, String, Word, Error, Op, LParen, RParen, Comma, Colon };

// For an Error token, number carries the CellError code so the parser can rebuild the error
// without a second lookup, and text holds the canonical spelling from kErrorLiterals.
struct Token {
    Tok kind = Tok::End;
    QString text;
    double number = 0.0;
};

struct ErrorLiteral {
    const char16_t* text;
    CellError error;
};

constexpr ErrorLiteral kErrorLiterals[] = {
    {u"#NULL!", CellError::Null}, {u"#DIV/0!", CellError::Div0}, {u"#VALUE!", CellError::Value},
    {u"#REF!", CellError::Ref},   {u"#NAME?", CellError::Name},  {u"#NUM!", CellError::Num},
    {u"#N/A", CellError::NA},
};

// These are the characters that may continue a word once it has started. A word cannot start with
// a digit or '.', because next sends those to number.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'$' || c == u'_' || c == u'.';
}

// The lexer reads through a reference to the text, so the string must outlive it. Formula::parse
// keeps its argument alive for the whole of Parser(text).run().
class Lexer {
public:
    explicit Lexer(const QString& text) : s_(text) {}

    // Returns the next token, End at the end of the text (again on every further call), or nullopt
    // with error set. A '.' starts a number only when a digit follows, so ".5" is a number, while
    // any other '.' falls through to punctuation and is rejected there.
    std::optional<Token> next(QString& error)
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
        if (pos_ >= s_.size())
            return Token{Tok::End, {}, 0.0};
        const QChar c = s_[pos_];
        if (c.isDigit() || (c == u'.' && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit()))
            return number(error);
        if (c == u'"')
            return string(error);
        if (c == u'#')
            return errorLiteral(error);
        if (c.isLetter() || c == u'$' || c == u'_')
            return word();
        return punctuation(error);
    }

private:
    // Digits and dots are taken freely and checked by parseNumber, so "1.2.3" becomes one token
    // and fails there. An exponent is taken only when digits follow its optional sign: in "2e+x"
    // the token is "2", and "e" is lexed next as a word.
    std::optional<Token> number(QString& error)
    {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == u'.'))
            ++pos_;
        if (pos_ < s_.size() && (s_[pos_] == u'e' || s_[pos_] == u'E')) {
            qsizetype p = pos_ + 1;
            if (p < s_.size() && (s_[p] == u'+' || s_[p] == u'-'))
                ++p;
            if (p < s_.size() && s_[p].isDigit()) {
                pos_ = p;
                while (pos_ < s_.size() && s_[pos_].isDigit())
                    ++pos_;
            }
        }
        Token t{Tok::Number, s_.mid(start, pos_ - start), 0.0};
        if (!parseNumber(t.text, t.number)) {
            error = QStringLiteral("bad number \"%1\"").arg(t.text);
            return std::nullopt;
        }
        return t;
    }

    // Starts on the opening quote. A doubled quote inside stands for one quote, so the text "a""b"
    // yields a"b. Reaching the end without a lone closing quote is an error.
    std::optional<Token> string(QString& error)
    {
        QString out;
        ++pos_;
        while (pos_ < s_.size()) {
            if (s_[pos_] == u'"') {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == u'"') {
                    out += u'"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return Token{Tok::String, out, 0.0};
            }
            out += s_[pos_++];
        }
        error = QStringLiteral("text without closing quote");
        return std::nullopt;
    }

    // Tries the literals case-insensitively, in table order, at the current position and emits the
    // canonical spelling, so "#div/0!" reads as #DIV/0!. Text after a match is not checked here;
    // the parser meets it as the next token.
    std::optional<Token> errorLiteral(QString& error)
    {
        for (const auto& lit : kErrorLiterals) {
            const QString text = QString::fromUtf16(lit.text);
            if (s_.mid(pos_, text.size()).compare(text, Qt::CaseInsensitive) == 0) {
                pos_ += text.size();
                return Token{Tok::Error, text, static_cast<double>(lit.error)};
            }
        }
        error = QStringLiteral("unknown error value");
        return std::nullopt;
    }

    Token word()
    {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && isWordChar(s_[pos_]))
            ++pos_;
        return Token{Tok::Word, s_.mid(start, pos_ - start), 0.0};
    }

    // Two-character operators are tried first so that "<=" is not split into "<" and "=". '%'
    // comes back as an ordinary operator, and the parser treats it as postfix.
    std::optional<Token> punctuation(QString& error)
    {
        static const char16_t* const kTwoChar[] = {u"<>", u"<=", u">="};
        for (const char16_t* op : kTwoChar) {
            const QString text = QString::fromUtf16(op);
            if (s_.mid(pos_, 2) == text) {
                pos_ += 2;
                return Token{Tok::Op, text, 0.0};
            }
        }
        const QChar c = s_[pos_++];
        switch (c.unicode()) {
        case u'(': return Token{Tok::LParen, c, 0.0};
        case u')': return Token{Tok::RParen, c, 0.0};
        case u',': return Token{Tok::Comma, c, 0.0};
        case u':': return Token{Tok::Colon, c, 0.0};
        case u'+': case u'-': case u'*': case u'/': case u'^': case u'&': case u'%':
        case u'=': case u'<': case u'>':
            return Token{Tok::Op, c, 0.0};
        default:
            error = QStringLiteral("unexpected character '%1'").arg(c);
            return std::nullopt;
        }
    }

    const QString& s_;
    qsizetype pos_ = 0;
};

// The scan after parseCell only records where "$" stands and rejects any non-digit after the row
// part. Example: "$B7" gives absCol true and absRow false, "B$7" the reverse, and "$B$7" both.
std::optional<RefOperand> parseRefWord(const QString& word)
{
    const auto cell = parseCell(word);
    if (!cell)
        return std::nullopt;
    // Only "$"-marked parts are absolute; "$" may stand before the column
    // and before the row, nowhere else.
    qsizetype i = 0;
    RefOperand ref{cell->row, cell->col, false, false};
    if (word[i] == u'$') {
        ref.absCol = true;
        ++i;
    }
    while (i < word.size() && word[i].isLetter())
        ++i;
    if (i < word.size() && word[i] == u'$') {
        ref.absRow = true;
        ++i;
    }
    for (; i < word.size(); ++i) {
        if (!word[i].isDigit())
            return std::nullopt;
    }
    return ref;
}

struct OpInfo {
    const char16_t* text;
    BinaryOp op;
};

// Each table is one precedence level, from lowest to highest in the chain of methods below.
constexpr OpInfo kComparisons[] = {{u"=", BinaryOp::Eq}, {u"<>", BinaryOp::Ne}, {u"<", BinaryOp::Lt},
                                   {u"<=", BinaryOp::Le}, {u">", BinaryOp::Gt}, {u">=", BinaryOp::Ge}};
constexpr OpInfo kConcat[] = {{u"&", BinaryOp::Concat}};
constexpr OpInfo kAdditive[] = {{u"+", BinaryOp::Add}, {u"-", BinaryOp::Sub}};
constexpr OpInfo kMultiplicative[] = {{u"*", BinaryOp::Mul}, {u"/", BinaryOp::Div}};
constexpr OpInfo kPower[] = {{u"^", BinaryOp::Pow}};

// Wraps any alternative of Node::v in a new const node; the tree is shared by pointer and never
// changed after it is built.
NodePtr makeNode(auto&& v)
{
    return std::make_shared<const Node>(Node{std::forward<decltype(v)>(v)});
}

class Parser {
public:
    explicit Parser(const QString& text) : lexer_(text) {}

    // Primes the first token, parses one expression and requires the whole text to be used, so "1
    // 2" fails at "2". A recorded error wins over a built root.
    FormulaParse run()
    {
        advance();
        NodePtr root = expression();
        if (root && tok_.kind != Tok::End)
            fail(QStringLiteral("unexpected \"%1\"").arg(tok_.text));
        if (!error_.isEmpty())
            return {nullptr, error_};
        return {std::make_shared<const Formula>(root), {}};
    }

private:
    // Once an error is recorded, the token stays where it is. A lexer failure turns the token into
    // End, so every loop waiting for an operator, comma or ')' stops and the parse unwinds with
    // null.
    void advance()
    {
        if (!error_.isEmpty())
            return;
        QString err;
        auto t = lexer_.next(err);
        if (!t) {
            fail(err);
            tok_ = Token{};
            return;
        }
        tok_ = *t;
    }

    // Keeps only the first message and returns null, so a caller can end with return fail(...).
    NodePtr fail(const QString& message)
    {
        if (error_.isEmpty())
            error_ = message;
        return nullptr;
    }

    bool isOp(const char16_t* text) const { return tok_.kind == Tok::Op && tok_.text == QString::fromUtf16(text); }

    // Parses one left-associative level: operands come from the next higher level, and each
    // operator of this level folds them into a Binary node. Example: "8-3-2" builds
    // Sub(Sub(8,3),2), which is 3, and "1+2*3" builds Add(1,Mul(2,3)). Power is handled the same
    // way, so "2^3^2" is (2^3)^2 = 64.
    template <std::size_t N>
    NodePtr binaryLevel(const OpInfo (&ops)[N], NodePtr (Parser::*operand)())
    {
        NodePtr lhs = (this->*operand)();
        while (lhs) {
            const OpInfo* found = nullptr;
            for (const auto& op : ops) {
                if (isOp(op.text))
                    found = &op;
            }
            if (!found)
                break;
            advance();
            NodePtr rhs = (this->*operand)();
            if (!rhs)
                return nullptr;
            lhs = makeNode(Node::Binary{found->op, lhs, rhs});
        }
        return lhs;
    }

    NodePtr expression() { return binaryLevel(kComparisons, &Parser::concat); }
    NodePtr concat() { return binaryLevel(kConcat, &Parser::additive); }
    NodePtr additive() { return binaryLevel(kAdditive, &Parser::multiplicative); }
    NodePtr multiplicative() { return binaryLevel(kMultiplicative, &Parser::power); }
    NodePtr power() { return binaryLevel(kPower, &Parser::unary); }

    // Prefix signs bind tighter than '^' because power takes its operands from here, so "-2^2" is
    // (-2)^2 = 4. Postfix '%' binds to the primary only and may repeat: "50%%" nests two Percent
    // nodes.
    NodePtr unary()
    {
        if (isOp(u"-") || isOp(u"+")) {
            const UnaryOp op = isOp(u"-") ? UnaryOp::Minus : UnaryOp::Plus;
            advance();
            NodePtr operand = unary();
            return operand ? makeNode(Node::Unary{op, operand}) : nullptr;
        }
        NodePtr node = primary();
        while (node && isOp(u"%")) {
            advance();
            node = makeNode(Node::Unary{UnaryOp::Percent, node});
        }
        return node;
    }

    NodePtr primary()
    {
        // The token is copied before advancing, since advance overwrites tok_.
        const Token t = tok_;
        switch (t.kind) {
        case Tok::Number:
            advance();
            return makeNode(t.number);
        case Tok::String:
            advance();
            return makeNode(t.text);
        case Tok::Error:
            advance();
            return makeNode(static_cast<CellError>(static_cast<int>(t.number)));
        // Parentheses are kept as Paren nodes so that the printed text keeps the grouping that was
        // written.
        case Tok::LParen: {
            advance();
            NodePtr inner = expression();
            if (!inner)
                return nullptr;
            if (tok_.kind != Tok::RParen)
                return fail(QStringLiteral("missing ')'"));
            advance();
            return makeNode(Node::Paren{inner});
        }
        case Tok::Word:
            advance();
            return word(t.text);
        case Tok::End:
            return fail(QStringLiteral("formula ends too early"));
        default:
            return fail(QStringLiteral("unexpected \"%1\"").arg(t.text));
        }
    }

    // The word has already been consumed, so tok_ is the token after it. A following '(' makes it
    // a call; otherwise it must be TRUE, FALSE, a reference or, with ':', an area. The area's
    // second corner must be a reference word itself, and both corners are stored as written, not
    // reordered.
    NodePtr word(const QString& text)
    {
        if (tok_.kind == Tok::LParen)
            return call(text);
        if (text.compare(u"TRUE", Qt::CaseInsensitive) == 0)
            return makeNode(true);
        if (text.compare(u"FALSE", Qt::CaseInsensitive) == 0)
            return makeNode(false);
        const auto ref = parseRefWord(text);
        if (!ref)
            return fail(QStringLiteral("unknown name \"%1\"").arg(text));
        if (tok_.kind != Tok::Colon)
            return makeNode(*ref);
        advance();
        const auto last = tok_.kind == Tok::Word ? parseRefWord(tok_.text) : std::nullopt;
        if (!last)
            return fail(QStringLiteral("bad area after \"%1:\"").arg(text));
        advance();
        return makeNode(AreaOperand{*ref, *last});
    }

    // The name is looked up before any argument is read. An empty list "()" gives zero arguments,
    // and the count is checked against minArgs and maxArgs only after the closing ')'.
    NodePtr call(const QString& name)
    {
        const FunctionInfo* function = findFunction(name);
        if (!function)
            return fail(QStringLiteral("unknown function \"%1\"").arg(name));
        advance();
        std::vector<NodePtr> args;
        if (tok_.kind != Tok::RParen) {
            for (;;) {
                NodePtr arg = expression();
                if (!arg)
                    return nullptr;
                args.push_back(arg);
                if (tok_.kind != Tok::Comma)
                    break;
                advance();
            }
        }
        if (tok_.kind != Tok::RParen)
            return fail(QStringLiteral("missing ')' after the arguments of %1").arg(function->name));
        advance();
        const int n = static_cast<int>(args.size());
        if (n < function->minArgs || n > function->maxArgs)
            return fail(QStringLiteral("%1 takes %2 to %3 arguments")
                            .arg(function->name)
                            .arg(function->minArgs)
                            .arg(function->maxArgs));
        return makeNode(Node::Call{function, std::move(args)});
    }

    Lexer lexer_;
    Token tok_;
    QString error_;
};

// std::to_chars without a format gives the shortest text that reads back as the same double, e.g.
// 0.1 prints as "0.1" and 1e21 as "1e+21". If the conversion fails, "0" is printed.
QString numberText(double x)
{
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    return ec == std::errc() ? QString::fromLatin1(buf, end - buf) : QStringLiteral("0");
}

// "$" goes before the column name or the row number when that part is absolute, matching the form
// parseRefWord reads back.
QString refText(const RefOperand& r)
{
    return (r.absCol ? QStringLiteral("$") : QString()) + columnName(r.col) + (r.absRow ? QStringLiteral("$") : QString())
        + QString::number(r.row);
}

// The array is indexed by the BinaryOp value, so it must list the texts in the enum's order;
// adding or reordering an operator means changing both.
QString binaryText(BinaryOp op)
{
    static const char* const kText[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<", "<=", ">", ">="};
    return QString::fromLatin1(kText[static_cast<int>(op)]);
}

// Adds no parentheses of its own: grouping comes only from Paren nodes, which the parser keeps, so
// the text of a parsed formula reads back to the same tree shape. Quotes inside text are doubled
// again, so a"b prints as "a""b".
QString nodeText(const Node& node)
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) {
                return numberText(v);
            } else if constexpr (std::is_same_v<T, QString>) {
                QString quoted = v;
                return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if constexpr (std::is_same_v<T, CellError>) {
                return errorText(v);
            } else if constexpr (std::is_same_v<T, RefOperand>) {
                return refText(v);
            } else if constexpr (std::is_same_v<T, AreaOperand>) {
                return refText(v.first) + u':' + refText(v.last);
            } else if constexpr (std::is_same_v<T, Node::Unary>) {
                if (v.op == UnaryOp::Percent)
                    return nodeText(*v.operand) + u'%';
                return (v.op == UnaryOp::Minus ? QStringLiteral("-") : QStringLiteral("+")) + nodeText(*v.operand);
            } else if constexpr (std::is_same_v<T, Node::Binary>) {
                return nodeText(*v.lhs) + binaryText(v.op) + nodeText(*v.rhs);
            } else if constexpr (std::is_same_v<T, Node::Call>) {
                QStringList args;
                for (const auto& a : v.args)
                    args << nodeText(*a);
                return QString::fromLatin1(v.function->name) + u'(' + args.join(u',') + u')';
            } else {
                // Paren is the only alternative left at this point.
                return u'(' + nodeText(*v.inner) + u')';
            }
        },
        node.v);
}

// Moves only the parts not marked absolute. Example: $B7 (col 2, row 7) shifted by dRow 2 and dCol
// 3 becomes $B9. A result that isValidCell rejects gives nullopt.
std::optional<RefOperand> shiftRef(RefOperand r, int dRow, int dCol)
{
    if (!r.absRow)
        r.row += dRow;
    if (!r.absCol)
        r.col += dCol;
    if (!isValidCell(r.row, r.col))
        return std::nullopt;
    return r;
}

// Rebuilds every operator, call and parenthesis node and returns literal and error leaves as the
// same shared node. An area becomes #REF! as a whole when either corner leaves the grid.
NodePtr shiftNode(const NodePtr& node, int dRow, int dCol)
{
    return std::visit(
        [&](const auto& v) -> NodePtr {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, RefOperand>) {
                const auto r = shiftRef(v, dRow, dCol);
                return r ? makeNode(*r) : makeNode(CellError::Ref);
            } else if constexpr (std::is_same_v<T, AreaOperand>) {
                const auto a = shiftRef(v.first, dRow, dCol);
                const auto b = shiftRef(v.last, dRow, dCol);
                return a && b ? makeNode(AreaOperand{*a, *b}) : makeNode(CellError::Ref);
            } else if constexpr (std::is_same_v<T, Node::Unary>) {
                return makeNode(Node::Unary{v.op, shiftNode(v.operand, dRow, dCol)});
            } else if constexpr (std::is_same_v<T, Node::Binary>) {
                return makeNode(Node::Binary{v.op, shiftNode(v.lhs, dRow, dCol), shiftNode(v.rhs, dRow, dCol)});
            } else if constexpr (std::is_same_v<T, Node::Call>) {
                std::vector<NodePtr> args;
                for (const auto& a : v.args)
                    args.push_back(shiftNode(a, dRow, dCol));
                return makeNode(Node::Call{v.function, std::move(args)});
            } else if constexpr (std::is_same_v<T, Node::Paren>) {
                return makeNode(Node::Paren{shiftNode(v.inner, dRow, dCol)});
            } else {
                return node;
            }
        },
        node->v);
}

}  // namespace

FormulaParse Formula::parse(const QString& text)
{
    return Parser(text).run();
}

QString Formula::text() const
{
    return nodeText(*root_);
}

FormulaPtr Formula::shifted(int dRow, int dCol) const
{
    return std::make_shared<const Formula>(shiftNode(root_, dRow, dCol));
}

int functionFileIndex(const FunctionInfo& function)
{
    return function.fileIndex;
}

bool functionHasVariableArgs(const FunctionInfo& function)
{
    return function.variableArgs;
}

// With no classes, every argument is 'V'. Arguments beyond the string's length reuse its last
// character, so with a two-character string argument 0 takes the first character and argument 1
// and all later ones take the second.
char functionArgClass(const FunctionInfo& function, int argIndex)
{
    const std::string_view classes(function.argClasses);
    if (classes.empty())
        return 'V';
    return classes[std::min<std::size_t>(static_cast<std::size_t>(argIndex), classes.size() - 1)];
}

}  // namespace benchcal::workbook
