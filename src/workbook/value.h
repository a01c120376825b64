#pragma once
// The value a cell holds or a formula yields: empty, number, text, truth value
// or one of the spreadsheet error values.
#include <QString>

#include <variant>

namespace benchcal::workbook {

enum class CellError {
    Null,      // #NULL!
    Div0,      // #DIV/0!
    Value,     // #VALUE!
    Ref,       // #REF!
    Name,      // #NAME?
    Num,       // #NUM!
    NA,        // #N/A
    Circular,  // #CIRC!: the formula is part of, or depends on, a circular reference
};

// The error's display text ("#DIV/0!").
QString errorText(CellError error);

class Value {
public:
    Value() = default;
    Value(double number) : v_(number) {}
    Value(const QString& text) : v_(text) {}
    Value(bool truth) : v_(truth) {}
    Value(const char*) = delete;  // would silently become a truth value
    Value(CellError error) : v_(error) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(v_); }
    bool isNumber() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<QString>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    bool isError() const { return std::holds_alternative<CellError>(v_); }

    // Each accessor is valid only for its own kind.
    double number() const { return std::get<double>(v_); }
    const QString& text() const { return std::get<QString>(v_); }
    bool truth() const { return std::get<bool>(v_); }
    CellError error() const { return std::get<CellError>(v_); }

    // The value as a number the way a caller reading "the numeric value of a
    // cell" expects it: numbers as they are, numeric text parsed, true 1, and
    // 0 for empty cells, other text and errors.
    double toNumber() const;

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, double, QString, bool, CellError> v_;
};

// Parses a plain decimal number ("12", "-0.5", " .5", "1.5E3"), ignoring
// blanks around it. Independent of the user's locale; no thousands
// separators, no "inf" or "nan".
bool parseNumber(const QString& text, double& out);

}  // namespace benchcal::workbook
