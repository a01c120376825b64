#pragma once
// Calculation of one formula against the cells of its sheet, and the
// function table the parser, the calculation and the file writer share.
// Internal to the workbook library.
#include "workbook/cell_address.h"
#include "workbook/formula.h"
#include "workbook/value.h"

#include <functional>
#include <optional>
#include <variant>

namespace benchcal::workbook {

// What a formula can see of its sheet.
class CellReader {
public:
    virtual ~CellReader() = default;
    virtual Value value(int row, int col) const = 0;
    // Calls visit for every non-empty cell of the range, row by row.
    virtual void visit(const CellRange& range, const std::function<void(const Value&)>& visit) const = 0;
};

Value evaluate(const Formula& formula, const CellReader& cells);

// A formula operand before it is reduced to one value.
using Operand = std::variant<Value, CellRange>;

class Evaluator {
public:
    explicit Evaluator(const CellReader& cells) : cells_(cells) {}
    Operand operand(const Node& node) const;
    Value scalar(const Node& node) const;
    const CellReader& cells() const { return cells_; }

private:
    Value unary(const Node::Unary& node) const;
    Value binary(const Node::Binary& node) const;
    Value call(const Node::Call& node) const;
    const CellReader& cells_;
};

// The arguments of a function call, evaluated on demand (IF evaluates only
// the branch it takes).
class Args {
public:
    Args(const std::vector<NodePtr>& nodes, const Evaluator& evaluator) : nodes_(nodes), ev_(evaluator) {}
    int size() const { return static_cast<int>(nodes_.size()); }
    Value value(int i) const { return ev_.scalar(*nodes_[i]); }
    Operand operand(int i) const { return ev_.operand(*nodes_[i]); }
    const CellReader& cells() const { return ev_.cells(); }
    // Feeds the numbers of every argument to take, the way SUM counts them:
    // numbers in references (text, truth values and blanks there are
    // skipped), direct arguments converted. Returns the first error met.
    std::optional<CellError> numbers(const std::function<void(double)>& take) const;

private:
    const std::vector<NodePtr>& nodes_;
    const Evaluator& ev_;
};

struct FunctionInfo {
    const char* name;
    int minArgs;
    int maxArgs;
    int fileIndex;
    bool variableArgs;
    const char* argClasses;  // the last class repeats for further arguments
    Value (*eval)(const Args& args);
};

const FunctionInfo* findFunction(const QString& name);
const std::vector<FunctionInfo>& functionTable();

// Conversions the operators and functions share.
std::variant<double, CellError> toArithmetic(const Value& v);
QString toConcatText(const Value& v);
// A finite result, or #NUM! for overflow and undefined results.
Value numberResult(double x);

}  // namespace benchcal::workbook
