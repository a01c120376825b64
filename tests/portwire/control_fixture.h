/*
 * Wraps the library's C control handle in an owning C++ object and builds tagged portwire_value
 * arguments for it. Invoke passes the arguments as a pointer and count, copies the result into an
 * Outcome and releases the library's value before returning. Get, Put and Call add a non-fatal
 * check that the status is PORTWIRE_OK. Save and Load pass the property-set text through, and
 * Timed measures how long an action blocks on the monotonic clock.
 */
#pragma once
// A control created through the C interface, with short-hands for invoking
// its members by name in the tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "portwire.h"

namespace benchcal::testing {

inline portwire_value Short(std::int16_t number) {
    portwire_value value{};
    value.type = PORTWIRE_T_SHORT;
    value.v.short_value = number;
    return value;
}

inline portwire_value Long(std::int32_t number) {
    portwire_value value{};
    value.type = PORTWIRE_T_LONG;
    value.v.long_value = number;
    return value;
}

inline portwire_value Text(std::string_view text) {
    portwire_value value{};
    value.type = PORTWIRE_T_STRING;
    // Only the pointer and length are stored, not a copy, so the viewed text must stay alive until
    // the invocation that uses it returns.
    value.v.string_value = {text.data(), text.size()};
    return value;
}

inline portwire_value ShortRef(std::int16_t* target) {
    portwire_value value{};
    value.type = PORTWIRE_T_SHORT_REF;
    value.v.short_ref = target;
    return value;
}

// A result copied out of the library's value, which is then released.
struct Outcome {
    int status = PORTWIRE_OK;
    portwire_type type = PORTWIRE_T_EMPTY;
    // Short, long and bool results all widen into number and string results go to text; any other
    // type leaves both at their defaults.
    std::int32_t number = 0;
    std::string text;
};

class Control {
public:
    Control() : ctrl_(portwire_create()) {}
    ~Control() { portwire_destroy(ctrl_); }
    // Copying is deleted so each created control is destroyed exactly once.
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    portwire_ctrl* get() const { return ctrl_; }

    Outcome Invoke(std::string_view name, portwire_invoke_kind kind,
                   std::initializer_list<portwire_value> args = {}) {
        const std::vector<portwire_value> values(args);
        portwire_value result{};
        Outcome outcome;
        // A string_view need not end in a zero, so a temporary std::string supplies a terminated
        // copy that lives until the call returns.
        outcome.status = portwire_invoke_name(ctrl_, std::string(name).c_str(), kind, values.data(),
                                              values.size(), &result);
        outcome.type = result.type;
        switch (result.type) {
        case PORTWIRE_T_SHORT: outcome.number = result.v.short_value; break;
        case PORTWIRE_T_LONG: outcome.number = result.v.long_value; break;
        case PORTWIRE_T_BOOL: outcome.number = result.v.bool_value; break;
        case PORTWIRE_T_STRING:
            outcome.text.assign(result.v.string_value.data, result.v.string_value.length);
            break;
        default: break;
        }
        portwire_value_free(&result);
        return outcome;
    }

    // Yields 0 when the result is neither short, long nor bool.
    std::int32_t Get(std::string_view name) { return Checked(Invoke(name, PORTWIRE_GET)).number; }
    void Put(std::string_view name, portwire_value value) {
        Checked(Invoke(name, PORTWIRE_PUT, {value}));
    }
    Outcome Call(std::string_view name, std::initializer_list<portwire_value> args = {}) {
        return Checked(Invoke(name, PORTWIRE_CALL, args));
    }
    std::string Input(std::int32_t count) { return Call("Input", {Long(count)}).text; }

    std::string Save() {
        portwire_value text{};
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_EQ(portwire_save_properties(ctrl_, &text), PORTWIRE_OK);
        std::string saved(text.v.string_value.data, text.v.string_value.length);
        portwire_value_free(&text);
        return saved;
    }
    // Passes pointer and length, so the text needs no terminating zero.
    int Load(std::string_view text) { return portwire_load_properties(ctrl_, text.data(), text.size()); }

private:
    static Outcome Checked(Outcome outcome) {
        EXPECT_EQ(outcome.status, PORTWIRE_OK);
        return outcome;
    }

    portwire_ctrl* ctrl_;
};

// Runs an action and returns how long it took.
template <typename Action>
std::chrono::milliseconds Timed(Action action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    // duration_cast truncates, so 100.9 ms of real time reports as 100 ms.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace benchcal::testing
