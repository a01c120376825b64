/*
 * Maps the control's dispatch ids to its properties and methods and invokes them with tagged
 * values. kEntries pairs each public portwire_member record with either a property index or a
 * function that unpacks checked arguments and calls the control. kMembers is a parallel copy of
 * just the records, so a pointer into it can be handed to C callers, and an entry's position in
 * one array is its position in the other. Invoke finds the entry by id, checks the invoke kind and
 * argument count, converts each argument with Convert, runs the property access or method, and
 * turns the Result variant into a portwire_value. String results come from MakeString's malloc and
 * are released by FreeValue.
 */
#include "dispatch.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <variant>

namespace benchcal::portwire {

namespace {

// One argument after it was checked against its parameter's type.
struct Argument {
    // Filled from SHORT, LONG or BOOL arguments; for a BOOL parameter it holds only 0 or 1.
    std::int32_t number = 0;
    // Points into the caller's buffer, so it is only valid while the invocation runs.
    std::string_view text;
    // Set only for SHORT_REF parameters; the method writes its output through it.
    std::int16_t* reference = nullptr;
};

using Result = std::variant<std::monostate, std::int16_t, std::int32_t, bool, std::string>;
using Method = Result (*)(PortwireControl&, const Argument*);

// Parameter lists of the methods: types and names side by side.
struct Params {
    std::size_t count;
    const portwire_type* types;
    const char* const* names;
};

// Parameterless members still get non-null type and name pointers; the single element is never
// read because the count is 0.
constexpr portwire_type kNoTypes[] = {PORTWIRE_T_EMPTY};
constexpr const char* kNoNames[] = {nullptr};
constexpr Params kNone{0, kNoTypes, kNoNames};

constexpr portwire_type kStringType[] = {PORTWIRE_T_STRING};
constexpr const char* kTxName[] = {"Tx"};
constexpr portwire_type kLongType[] = {PORTWIRE_T_LONG};
constexpr const char* kCountName[] = {"nChar"};
constexpr portwire_type kShortType[] = {PORTWIRE_T_SHORT};
constexpr const char* kByteName[] = {"nChr"};
constexpr portwire_type kShortRefType[] = {PORTWIRE_T_SHORT_REF};
constexpr portwire_type kCountAndTerminatorTypes[] = {PORTWIRE_T_LONG, PORTWIRE_T_SHORT};
constexpr const char* kCountAndTerminatorNames[] = {"nChar", "terminator"};

// Takes the count from the arrays themselves, so types and names of different lengths fail to
// compile.
template <std::size_t N>
constexpr Params ParamsOf(const portwire_type (&types)[N], const char* const (&names)[N]) {
    return {N, types, names};
}

struct Entry {
    portwire_member info;
    // Methods carry kPropertyCount here and properties a null method; Invoke chooses by info.kind,
    // so neither unused field is read.
    PropertyIndex property;  // for properties
    Method method;           // for methods
};

// Name and type come from kProperties, so the table and the property definitions cannot disagree.
constexpr Entry PropertyEntry(std::int32_t id, PropertyIndex index) {
    return {{id, kProperties[index].name.data(), PORTWIRE_PROPERTY, kProperties[index].type, 0,
             kNoTypes, kNoNames},
            index,
            nullptr};
}

constexpr Entry MethodEntry(std::int32_t id, const char* name, portwire_type result, Params params,
                            Method method) {
    return {{id, name, PORTWIRE_METHOD, result, params.count, params.types, params.names},
            kPropertyCount,
            method};
}

// Dispatch ids, kinds and types of the control's interface.
const std::array<Entry, 12> kEntries{{
    PropertyEntry(1, kRemotePort),
    PropertyEntry(2, kTimeout),
    PropertyEntry(3, kRemoteAddress),
    MethodEntry(4, "Connect", PORTWIRE_T_SHORT, kNone,
                [](PortwireControl& c, const Argument*) -> Result { return c.Connect(); }),
    MethodEntry(5, "Output", PORTWIRE_T_EMPTY, ParamsOf(kStringType, kTxName),
                [](PortwireControl& c, const Argument* a) -> Result {
                    c.Output(a[0].text);
                    return {};
                }),
    MethodEntry(6, "Flush", PORTWIRE_T_EMPTY, kNone,
                [](PortwireControl& c, const Argument*) -> Result {
                    c.Flush();
                    return {};
                }),
    MethodEntry(7, "CloseConnection", PORTWIRE_T_EMPTY, kNone,
                [](PortwireControl& c, const Argument*) -> Result {
                    c.CloseConnection();
                    return {};
                }),
    MethodEntry(8, "Input", PORTWIRE_T_STRING, ParamsOf(kLongType, kCountName),
                [](PortwireControl& c, const Argument* a) -> Result { return c.Input(a[0].number); }),
    MethodEntry(9, "SocketStatus", PORTWIRE_T_LONG, kNone,
                [](PortwireControl& c, const Argument*) -> Result { return c.SocketStatus(); }),
    MethodEntry(10, "OutputByte", PORTWIRE_T_EMPTY, ParamsOf(kShortType, kByteName),
                [](PortwireControl& c, const Argument* a) -> Result {
                    // Convert already refused values outside the 16-bit range, so this cast keeps
                    // the number unchanged.
                    c.OutputByte(static_cast<std::int16_t>(a[0].number));
                    return {};
                }),
    MethodEntry(11, "InputByte", PORTWIRE_T_BOOL, ParamsOf(kShortRefType, kCountName),
                [](PortwireControl& c, const Argument* a) -> Result {
                    // Convert refuses a null reference, so the pointer is non-null here; InputByte
                    // writes the received byte through it.
                    return c.InputByte(*a[0].reference);
                }),
    MethodEntry(12, "InputUntil", PORTWIRE_T_STRING, ParamsOf(kCountAndTerminatorTypes, kCountAndTerminatorNames),
                [](PortwireControl& c, const Argument* a) -> Result {
                    return c.InputUntil(a[0].number, a[1].number);
                }),
}};

// Built once during static initialisation in kEntries order; the C functions return pointers into
// this array, which live for the whole program.
const std::array<portwire_member, kEntries.size()> kMembers = [] {
    std::array<portwire_member, kEntries.size()> members{};
    std::transform(kEntries.begin(), kEntries.end(), members.begin(),
                   [](const Entry& entry) { return entry.info; });
    return members;
}();

// Linear search over the twelve entries; an id that no entry has, such as 0, gives nullptr.
const Entry* FindEntry(std::int32_t id) {
    const auto found = std::find_if(kEntries.begin(), kEntries.end(),
                                    [id](const Entry& entry) { return entry.info.id == id; });
    return found == kEntries.end() ? nullptr : &*found;
}

// Only A to Z are folded, so "connect" matches "Connect", while bytes outside ASCII letters must
// match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Every numeric tag widens to int32, and BOOL collapses to 0 or 1 (a bool_value of 7 gives 1);
// strings and references give nullopt.
std::optional<std::int32_t> NumberOf(const portwire_value& value) {
    switch (value.type) {
    case PORTWIRE_T_SHORT: return value.v.short_value;
    case PORTWIRE_T_LONG: return value.v.long_value;
    case PORTWIRE_T_BOOL: return value.v.bool_value != 0 ? 1 : 0;
    default: return std::nullopt;
    }
}

// Converts one value to a parameter's type; returns a PORTWIRE_ status.
int Convert(const portwire_value& value, portwire_type type, Argument& argument) {
    switch (type) {
    case PORTWIRE_T_STRING:
        if (value.type != PORTWIRE_T_STRING) {
            return PORTWIRE_E_ARG_TYPE;
        }
        // A null pointer is accepted only together with length 0, giving an empty view.
        if (value.v.string_value.data == nullptr && value.v.string_value.length != 0) {
            return PORTWIRE_E_INVALID_ARGUMENT;
        }
        argument.text = {value.v.string_value.data, value.v.string_value.length};
        return PORTWIRE_OK;
    case PORTWIRE_T_SHORT_REF:
        if (value.type != PORTWIRE_T_SHORT_REF) {
            return PORTWIRE_E_ARG_TYPE;
        }
        if (value.v.short_ref == nullptr) {
            return PORTWIRE_E_INVALID_ARGUMENT;
        }
        argument.reference = value.v.short_ref;
        return PORTWIRE_OK;
    default:
        break;
    }
    // Numeric parameters accept SHORT, LONG or BOOL values alike.
    const auto number = NumberOf(value);
    if (!number) {
        return PORTWIRE_E_ARG_TYPE;
    }
    // Only SHORT parameters are range-checked: a LONG 40000 gives PORTWIRE_E_OVERFLOW for a SHORT
    // parameter but passes unchanged to a LONG one.
    if (type == PORTWIRE_T_SHORT && (*number < std::numeric_limits<std::int16_t>::min() ||
                                     *number > std::numeric_limits<std::int16_t>::max())) {
        return PORTWIRE_E_OVERFLOW;
    }
    // A LONG 5 passed to a BOOL parameter is stored as 1.
    argument.number = type == PORTWIRE_T_BOOL ? (*number != 0) : *number;
    return PORTWIRE_OK;
}

// A monostate result leaves the zeroed value, whose type is PORTWIRE_T_EMPTY.
portwire_value ToValue(Result result) {
    portwire_value value{};
    if (auto* number = std::get_if<std::int16_t>(&result)) {
        value.type = PORTWIRE_T_SHORT;
        value.v.short_value = *number;
    } else if (auto* number = std::get_if<std::int32_t>(&result)) {
        value.type = PORTWIRE_T_LONG;
        value.v.long_value = *number;
    } else if (auto* flag = std::get_if<bool>(&result)) {
        value.type = PORTWIRE_T_BOOL;
        value.v.bool_value = *flag ? 1 : 0;
    } else if (auto* text = std::get_if<std::string>(&result)) {
        // MakeString throws bad_alloc when memory runs out.
        value = MakeString(*text);
    }
    return value;
}

// Properties are stored as int32; SHORT-typed ones are narrowed so that ToValue tags them
// PORTWIRE_T_SHORT.
Result PropertyResult(const PortwireControl& control, PropertyIndex index) {
    const std::int32_t value = control.Property(index);
    if (kProperties[index].type == PORTWIRE_T_SHORT) {
        return static_cast<std::int16_t>(value);
    }
    return value;
}

int InvokeProperty(PortwireControl& control, const Entry& entry, portwire_invoke_kind kind,
                   std::span<const portwire_value> args, Result& result) {
    if (kind == PORTWIRE_GET) {
        if (!args.empty()) {
            return PORTWIRE_E_ARG_COUNT;
        }
        result = PropertyResult(control, entry.property);
        return PORTWIRE_OK;
    }
    // A CALL on a property ends here with PORTWIRE_E_WRONG_KIND.
    if (kind != PORTWIRE_PUT) {
        return PORTWIRE_E_WRONG_KIND;
    }
    if (args.size() != 1) {
        return PORTWIRE_E_ARG_COUNT;
    }
    Argument argument;
    const int status = Convert(args[0], entry.info.type, argument);
    // Only the numeric part of the converted argument is stored; after a failed conversion the
    // property keeps its value.
    if (status == PORTWIRE_OK) {
        control.AssignProperty(entry.property, argument.number);
    }
    return status;
}

int InvokeMethod(PortwireControl& control, const Entry& entry, portwire_invoke_kind kind,
                 std::span<const portwire_value> args, Result& result) {
    if (kind != PORTWIRE_CALL) {
        return PORTWIRE_E_WRONG_KIND;
    }
    if (args.size() != entry.info.param_count) {
        return PORTWIRE_E_ARG_COUNT;
    }
    // Two slots suffice because the largest param_count in kEntries is 2; the count check above
    // keeps the index below param_count.
    std::array<Argument, 2> arguments{};
    // Stops at the first argument that fails to convert, before the method runs, so the control is
    // not touched.
    for (std::size_t index = 0; index < args.size(); ++index) {
        const int status = Convert(args[index], entry.info.param_types[index], arguments[index]);
        if (status != PORTWIRE_OK) {
            return status;
        }
    }
    result = entry.method(control, arguments.data());
    return PORTWIRE_OK;
}

}  // namespace

// The span covers kMembers in table order, which is dispatch-id order 1 to 12.
std::span<const portwire_member> Members() { return kMembers; }

const portwire_member* FindMember(std::int32_t id) {
    const Entry* entry = FindEntry(id);
    // Because kMembers parallels kEntries, the entry's offset selects the matching record.
    return entry == nullptr ? nullptr : &kMembers[static_cast<std::size_t>(entry - kEntries.data())];
}

std::int32_t FindMemberId(std::string_view name) {
    const auto found = std::find_if(kMembers.begin(), kMembers.end(), [name](const portwire_member& m) {
        return EqualsIgnoringAsciiCase(m.name, name);
    });
    // All dispatch ids are positive, so the negative error code cannot be mistaken for an id.
    return found == kMembers.end() ? PORTWIRE_E_UNKNOWN_MEMBER : found->id;
}

int Invoke(PortwireControl& control, std::int32_t id, portwire_invoke_kind kind,
           std::span<const portwire_value> args, portwire_value* result) {
    const Entry* entry = FindEntry(id);
    if (entry == nullptr) {
        return PORTWIRE_E_UNKNOWN_MEMBER;
    }
    Result outcome;
    const int status = entry->info.kind == PORTWIRE_PROPERTY
                           ? InvokeProperty(control, *entry, kind, args, outcome)
                           : InvokeMethod(control, *entry, kind, args, outcome);
    // The result is written only on success; a string result must be released with FreeValue.
    if (status == PORTWIRE_OK && result != nullptr) {
        *result = ToValue(std::move(outcome));
    }
    return status;
}

// Uses malloc so that FreeValue, reached through portwire_value_free, can release it with free; on
// failure it throws bad_alloc instead of returning an empty value.
portwire_value MakeString(std::string_view text) {
    // One extra byte so that an empty string still owns a distinct buffer.
    char* data = static_cast<char*>(std::malloc(text.size() + 1));
    if (data == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(data, text.data(), text.size());
    // The terminating zero is not counted in length.
    data[text.size()] = '\0';
    portwire_value value{};
    value.type = PORTWIRE_T_STRING;
    value.v.string_value = {data, text.size()};
    return value;
}

void FreeValue(portwire_value& value) {
    // Only strings own memory; resetting to EMPTY makes a second call on the same value do
    // nothing.
    if (value.type == PORTWIRE_T_STRING) {
        std::free(const_cast<char*>(value.v.string_value.data));
    }
    value = portwire_value{};
}

}  // namespace benchcal::portwire
