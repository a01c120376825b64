/*
 * Evaluates a parsed formula to a Value with spreadsheet rules. Coercion helpers turn values into
 * numbers, text or truth, compareValues orders values of mixed types, and a function table pairs
 * each name with its handler and its Excel 97 number and operand classes. Evaluator walks the Node
 * tree: scalar dispatches on the node's alternative, while operand keeps references and areas as
 * ranges so that functions can visit them through Args::numbers. Errors propagate, so the first
 * error met becomes the result. evaluate is the entry point and reads cells through a CellReader.
 */
#include "workbook/evaluator.h"

#include <algorithm>
#include <cmath>

namespace benchcal::workbook {

std::variant<double, CellError> toArithmetic(const Value& v)
{
    // Empty counts as 0, a truth value as 1 or 0, and text is parsed as a number; text that does
    // not parse gives CellError::Value.
    if (v.isEmpty())
        return 0.0;
    if (v.isNumber())
        return v.number();
    if (v.isBool())
        return v.truth() ? 1.0 : 0.0;
    if (v.isError())
        return v.error();
    double parsed = 0.0;
    if (parseNumber(v.text(), parsed))
        return parsed;
    return CellError::Value;
}

QString toConcatText(const Value& v)
{
    if (v.isText())
        return v.text();
    if (v.isBool())
        return v.truth() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // Fifteen significant digits, so 0.1+0.2 concatenates as "0.3".
    if (v.isNumber())
        return QString::number(v.number(), 'g', 15);
    // Empty gives empty text; binary has already returned any error before concatenating.
    return {};
}

Value numberResult(double x)
{
    // Infinities and NaN, for example from 1e308*10, become CellError::Num.
    return std::isfinite(x) ? Value(x) : Value(CellError::Num);
}

namespace {

// Two values compared the way a spreadsheet orders them: numbers before
// text before truth values; text without regard to case.
int compareValues(const Value& a, const Value& b)
{
    auto rank = [](const Value& v) { return v.isText() ? 1 : v.isBool() ? 2 : 0; };
    // An empty side takes the empty form of the other side's type, so empty equals "", FALSE and
    // 0; two empties compare as 0 and 0.
    const Value x = a.isEmpty() ? (b.isText() ? Value(QString()) : b.isBool() ? Value(false) : Value(0.0)) : a;
    const Value y = b.isEmpty() ? (x.isText() ? Value(QString()) : x.isBool() ? Value(false) : Value(0.0)) : b;
    // Rank decides between types, so any number is below any text: 100 < "a" is TRUE.
    if (rank(x) != rank(y))
        return rank(x) < rank(y) ? -1 : 1;
    if (x.isText())
        return x.text().compare(y.text(), Qt::CaseInsensitive);
    // Truth values compare as 0 and 1 within their rank.
    const double dx = x.isBool() ? x.truth() : x.number();
    const double dy = y.isBool() ? y.truth() : y.number();
    return dx < dy ? -1 : dx > dy ? 1 : 0;
}

Value arithmetic(BinaryOp op, double a, double b)
{
    switch (op) {
    case BinaryOp::Add: return numberResult(a + b);
    case BinaryOp::Sub: return numberResult(a - b);
    case BinaryOp::Mul: return numberResult(a * b);
    // Division by exactly zero gives Div0 rather than an infinity.
    case BinaryOp::Div: return b == 0.0 ? Value(CellError::Div0) : numberResult(a / b);
    case BinaryOp::Pow:
        // 0^0 is Num and 0 to a negative power is Div0, both checked before pow; a negative base
        // with a fractional exponent gives NaN, which numberResult turns into Num.
        if (a == 0.0 && b == 0.0)
            return CellError::Num;
        if (a == 0.0 && b < 0.0)
            return CellError::Div0;
        return numberResult(std::pow(a, b));
    default: return CellError::Value;
    }
}

// --- functions ---------------------------------------------------------

Value fnSum(const Args& args)
{
    double sum = 0.0;
    // An error in any argument or range cell, or a direct argument that is not numeric, stops the
    // sum and becomes the result.
    if (const auto err = args.numbers([&](double x) { sum += x; }))
        return *err;
    return numberResult(sum);
}

Value fnAverage(const Args& args)
{
    double sum = 0.0;
    int count = 0;
    if (const auto err = args.numbers([&](double x) { sum += x; ++count; }))
        return *err;
    // No numbers at all, for example a range holding only text, gives Div0.
    return count == 0 ? Value(CellError::Div0) : numberResult(sum / count);
}

template <bool Max>
Value fnExtreme(const Args& args)
{
    bool any = false;
    double best = 0.0;
    if (const auto err = args.numbers([&](double x) {
            // The first number seeds best, so input that is all negative works.
            if (!any || (Max ? x > best : x < best))
                best = x;
            any = true;
        }))
        return *err;
    // With no numbers, best stays 0, so MAX of an empty range is 0.
    return best;
}

// Applies f to the single numeric argument.
template <typename F>
Value unaryMath(const Args& args, F f)
{
    // An error from coercing the argument is returned before f runs.
    const auto x = toArithmetic(args.value(0));
    if (const auto* err = std::get_if<CellError>(&x))
        return *err;
    return f(std::get<double>(x));
}

Value fnAbs(const Args& args)
{
    return unaryMath(args, [](double x) { return Value(std::fabs(x)); });
}

Value fnSqrt(const Args& args)
{
    return unaryMath(args, [](double x) { return x < 0 ? Value(CellError::Num) : Value(std::sqrt(x)); });
}

Value fnInt(const Args& args)
{
    return unaryMath(args, [](double x) { return Value(std::floor(x)); });
}

Value fnRound(const Args& args)
{
    const auto x = toArithmetic(args.value(0));
    const auto digits = toArithmetic(args.value(1));
    if (const auto* err = std::get_if<CellError>(&x))
        return *err;
    if (const auto* err = std::get_if<CellError>(&digits))
        return *err;
    // Digits are truncated toward zero, so 1.9 digits means 1, and negative digits round to the
    // left of the point: ROUND(1234,-2) scales by 0.01 to 12.34, rounds to 12 and gives 1200.
    const double scale = std::pow(10.0, std::trunc(std::get<double>(digits)));
    const double v = std::get<double>(x);
    // Halves away from zero, as spreadsheets round.
    return numberResult(std::round(v * scale) / scale);
}

std::variant<bool, CellError> toTruth(const Value& v)
{
    if (v.isBool())
        return v.truth();
    // Text counts only as TRUE or FALSE, in any case; numeric text such as "1" gives Value here
    // instead of being converted.
    if (v.isText()) {
        if (v.text().compare(u"TRUE", Qt::CaseInsensitive) == 0)
            return true;
        if (v.text().compare(u"FALSE", Qt::CaseInsensitive) == 0)
            return false;
        return CellError::Value;
    }
    const auto x = toArithmetic(v);
    if (const auto* err = std::get_if<CellError>(&x))
        return *err;
    // Numbers and empty: any nonzero number is true, and empty is false.
    return std::get<double>(x) != 0.0;
}

Value fnIf(const Args& args)
{
    const auto cond = toTruth(args.value(0));
    if (const auto* err = std::get_if<CellError>(&cond))
        return *err;
    // A missing true branch yields TRUE and a missing false branch yields FALSE.
    if (std::get<bool>(cond))
        return args.size() > 1 ? args.value(1) : Value(true);
    return args.size() > 2 ? args.value(2) : Value(false);
}

// Function numbers and operand classes are those of the Excel 97 file
// format, so the writer can store the formulas as tokens.
const std::vector<FunctionInfo> kFunctions = {
    {"IF", 2, 3, 1, true, "VR", fnIf},
    {"SUM", 1, 30, 4, true, "R", fnSum},
    {"AVERAGE", 1, 30, 5, true, "R", fnAverage},
    {"MIN", 1, 30, 6, true, "R", fnExtreme<false>},
    {"MAX", 1, 30, 7, true, "R", fnExtreme<true>},
    {"SQRT", 1, 1, 20, false, "V", fnSqrt},
    {"ABS", 1, 1, 24, false, "V", fnAbs},
    {"INT", 1, 1, 25, false, "V", fnInt},
    {"ROUND", 2, 2, 27, false, "V", fnRound},
};

}  // namespace

const std::vector<FunctionInfo>& functionTable()
{
    return kFunctions;
}

const FunctionInfo* findFunction(const QString& name)
{
    // Names match regardless of case, so "sum" finds SUM; an unknown name gives nullptr.
    const auto it = std::find_if(kFunctions.begin(), kFunctions.end(), [&](const FunctionInfo& f) {
        return name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0;
    });
    return it == kFunctions.end() ? nullptr : &*it;
}

std::optional<CellError> Args::numbers(const std::function<void(double)>& take) const
{
    for (int i = 0; i < size(); ++i) {
        const Operand op = operand(i);
        // Range cells contribute only numbers, skipping text, truth and empty, while direct
        // arguments are coerced, so SUM("2") adds 2 but a cell holding "2" adds nothing.
        if (const auto* range = std::get_if<CellRange>(&op)) {
            std::optional<CellError> error;
            cells().visit(*range, [&](const Value& v) {
                // Once an error is seen, later cells are ignored, so the first error in visiting
                // order is the one returned.
                if (error)
                    return;
                if (v.isError())
                    error = v.error();
                else if (v.isNumber())
                    take(v.number());
            });
            if (error)
                return error;
            continue;
        }
        const auto x = toArithmetic(std::get<Value>(op));
        if (const auto* err = std::get_if<CellError>(&x))
            return *err;
        take(std::get<double>(x));
    }
    return std::nullopt;
}

Operand Evaluator::operand(const Node& node) const
{
    // References and areas stay ranges for functions, and parentheses are unwrapped so that
    // SUM((A1:B2)) still sees a range.
    if (const auto* area = std::get_if<AreaOperand>(&node.v))
        return CellRange{{area->first.row, area->first.col}, {area->last.row, area->last.col}};
    if (const auto* ref = std::get_if<RefOperand>(&node.v))
        return CellRange{{ref->row, ref->col}, {ref->row, ref->col}};
    if (const auto* paren = std::get_if<Node::Paren>(&node.v))
        return operand(*paren->inner);
    return scalar(node);
}

Value Evaluator::scalar(const Node& node) const
{
    return std::visit(
        [&](const auto& v) -> Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double> || std::is_same_v<T, QString> || std::is_same_v<T, bool>
                          || std::is_same_v<T, CellError>) {
                return Value(v);
            } else if constexpr (std::is_same_v<T, RefOperand>) {
                // A single reference reads that cell's value through cells_.
                return cells_.value(v.row, v.col);
            } else if constexpr (std::is_same_v<T, AreaOperand>) {
                // An area where one value is expected: only a single cell makes sense.
                if (v.first.row == v.last.row && v.first.col == v.last.col)
                    return cells_.value(v.first.row, v.first.col);
                return CellError::Value;
            } else if constexpr (std::is_same_v<T, Node::Unary>) {
                return unary(v);
            } else if constexpr (std::is_same_v<T, Node::Binary>) {
                return binary(v);
            } else if constexpr (std::is_same_v<T, Node::Call>) {
                return call(v);
            } else {
                // Any other alternative is evaluated through its inner node, as parentheses are.
                return scalar(*v.inner);
            }
        },
        node.v);
}

Value Evaluator::unary(const Node::Unary& node) const
{
    const auto x = toArithmetic(scalar(*node.operand));
    if (const auto* err = std::get_if<CellError>(&x))
        return *err;
    const double d = std::get<double>(x);
    switch (node.op) {
    // 50% gives 0.5.
    case UnaryOp::Minus: return -d;
    case UnaryOp::Percent: return d / 100.0;
    case UnaryOp::Plus: break;
    }
    return d;
}

Value Evaluator::binary(const Node::Binary& node) const
{
    const Value a = scalar(*node.lhs);
    const Value b = scalar(*node.rhs);
    // Both sides are evaluated before any check, and a left error wins over a right one.
    if (a.isError())
        return a;
    if (b.isError())
        return b;
    switch (node.op) {
    // Comparison and concatenation use the values as they are and only the remaining operators
    // coerce, so "a"="A" is TRUE but "a"+1 gives Value.
    case BinaryOp::Concat: return toConcatText(a) + toConcatText(b);
    case BinaryOp::Eq: return compareValues(a, b) == 0;
    case BinaryOp::Ne: return compareValues(a, b) != 0;
    case BinaryOp::Lt: return compareValues(a, b) < 0;
    case BinaryOp::Le: return compareValues(a, b) <= 0;
    case BinaryOp::Gt: return compareValues(a, b) > 0;
    case BinaryOp::Ge: return compareValues(a, b) >= 0;
    default: break;
    }
    const auto x = toArithmetic(a);
    const auto y = toArithmetic(b);
    if (const auto* err = std::get_if<CellError>(&x))
        return *err;
    if (const auto* err = std::get_if<CellError>(&y))
        return *err;
    return arithmetic(node.op, std::get<double>(x), std::get<double>(y));
}

Value Evaluator::call(const Node::Call& node) const
{
    // Args wraps the argument nodes together with this evaluator, and the handler reads them
    // through value, operand or numbers.
    return node.function->eval(Args(node.args, *this));
}

Value evaluate(const Formula& formula, const CellReader& cells)
{
    // Each call builds a fresh Evaluator and reads the whole formula as one value from its root.
    return Evaluator(cells).scalar(formula.root());
}

}  // namespace benchcal::workbook
