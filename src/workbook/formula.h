#pragma once
// Formulas: parsed once into a tree that the calculation walks and the file
// writer turns into its token form. The text is written as in a cell but
// without the leading '=': "SUM(F10:F16)/$F$26".
//
// Supported: numbers, "text", TRUE/FALSE, error literals, references (A1,
// $A$1, mixed) and areas (A1:C3) on the same sheet, + - * / ^ & % and
// comparisons (= <> < <= > >=), parentheses, and the functions of the
// evaluator's table (SUM, AVERAGE, MIN, MAX, IF, ABS, SQRT, INT,
// ROUND).
#include "workbook/value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

namespace benchcal::workbook {

struct RefOperand {
    int row = 1;
    int col = 1;
    bool absRow = false;
    bool absCol = false;
    bool operator==(const RefOperand&) const = default;
};

struct AreaOperand {
    RefOperand first;
    RefOperand last;
    bool operator==(const AreaOperand&) const = default;
};

enum class BinaryOp { Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Le, Gt, Ge };
enum class UnaryOp { Plus, Minus, Percent };

struct FunctionInfo;
struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Node {
    struct Unary {
        UnaryOp op;
        NodePtr operand;
    };
    struct Binary {
        BinaryOp op;
        NodePtr lhs;
        NodePtr rhs;
    };
    struct Call {
        const FunctionInfo* function;
        std::vector<NodePtr> args;
    };
    struct Paren {
        NodePtr inner;
    };
    std::variant<double, QString, bool, CellError, RefOperand, AreaOperand, Unary, Binary, Call, Paren> v;
};

class Formula;
using FormulaPtr = std::shared_ptr<const Formula>;

struct FormulaParse {
    FormulaPtr formula;  // null when the text is not a formula we can calculate
    QString error;
};

class Formula {
public:
    static FormulaParse parse(const QString& text);

    const Node& root() const { return *root_; }
    // Canonical text without '=' (function names in capitals, no blanks).
    QString text() const;
    // The same formula copied dRow rows down and dCol columns right: relative
    // references move, absolute ones stay; a reference pushed off the grid
    // becomes #REF!.
    FormulaPtr shifted(int dRow, int dCol) const;

    explicit Formula(NodePtr root) : root_(std::move(root)) {}

private:
    NodePtr root_;
};

// File token data of a function: its number in the Excel 97 function table,
// whether it takes a variable argument count, and the operand class
// ('R' reference, 'V' value) of argument i.
int functionFileIndex(const FunctionInfo& function);
bool functionHasVariableArgs(const FunctionInfo& function);
char functionArgClass(const FunctionInfo& function, int argIndex);

}  // namespace benchcal::workbook
