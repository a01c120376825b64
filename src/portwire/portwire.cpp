// The library's C entry points. No exception crosses this boundary.
#include "portwire.h"

#include <new>
#include <span>

#include "dispatch.h"
#include "portwire_control.h"
#include "properties.h"

// Wraps the C++ control so that C callers see only an opaque handle.
struct portwire_ctrl {
    benchcal::portwire::PortwireControl control;
};

namespace {

namespace pw = benchcal::portwire;

// Registration data kept from the control's other platform, so that hosts
// can identify it by the same names.
constexpr portwire_library_info_t kLibraryInfo{
    PORTWIRE_ABI_VERSION,
    pw::kVersionMajor,
    pw::kVersionMinor,
    "PORTWIRE.PortwireCtrl.1",
    "Portwire Control",
    "PORTWIRELib",
    "{4FAB018B-371E-4EDF-BC47-628753A0E161}",
    "{185456EF-8B35-476D-9566-894F8DD9C621}",
    "{18055803-4739-4AEC-84A6-0448C5401758}",
    "{0C3C1100-1D5E-451B-A818-7FBEE5647817}",
};

// Turns exceptions into status codes: bad_alloc gives PORTWIRE_E_NO_MEMORY and anything else gives
// PORTWIRE_E_INVALID_ARGUMENT.
template <typename Action>
int Guarded(Action action) {
    try {
        return action();
    } catch (const std::bad_alloc&) {
        return PORTWIRE_E_NO_MEMORY;
    } catch (...) {
        return PORTWIRE_E_INVALID_ARGUMENT;
    }
}

// Clears the output first, so it reads PORTWIRE_T_EMPTY after any error return, including the
// early checks.
void Reset(portwire_value* value) {
    if (value != nullptr) {
        *value = portwire_value{};
    }
}

}  // namespace

extern "C" {

const portwire_library_info_t* portwire_library_info(void) { return &kLibraryInfo; }

size_t portwire_member_count(void) { return pw::Members().size(); }

const portwire_member* portwire_member_at(size_t index) {
    const auto members = pw::Members();
    return index < members.size() ? &members[index] : nullptr;
}

const portwire_member* portwire_member_by_id(int32_t id) { return pw::FindMember(id); }

// A null name is reported as an unknown member rather than dereferenced.
int32_t portwire_member_id(const char* name) {
    return name == nullptr ? PORTWIRE_E_UNKNOWN_MEMBER : pw::FindMemberId(name);
}

// The nothrow form returns NULL instead of throwing when allocation fails.
portwire_ctrl* portwire_create(void) { return new (std::nothrow) portwire_ctrl{}; }

void portwire_destroy(portwire_ctrl* ctrl) { delete ctrl; }

int portwire_invoke(portwire_ctrl* ctrl, int32_t id, portwire_invoke_kind kind,
                    const portwire_value* args, size_t arg_count, portwire_value* result) {
    // A null args pointer is accepted only with a count of 0, since the span built from it is then
    // empty.
    Reset(result);
    if (ctrl == nullptr || (args == nullptr && arg_count != 0)) {
        return PORTWIRE_E_INVALID_ARGUMENT;
    }
    return Guarded([&] {
        return pw::Invoke(ctrl->control, id, kind, std::span(args, arg_count), result);
    });
}

int portwire_invoke_name(portwire_ctrl* ctrl, const char* name, portwire_invoke_kind kind,
                         const portwire_value* args, size_t arg_count, portwire_value* result) {
    Reset(result);
    const int32_t id = portwire_member_id(name);
    // A lookup failure is already a negative status, for example -1 for an unknown name, and is
    // passed straight back.
    if (id < 0) {
        return id;
    }
    return portwire_invoke(ctrl, id, kind, args, arg_count, result);
}

void portwire_value_free(portwire_value* value) {
    if (value != nullptr) {
        pw::FreeValue(*value);
    }
}

int portwire_is_modified(const portwire_ctrl* ctrl) {
    return ctrl != nullptr && ctrl->control.Modified() ? 1 : 0;
}

int portwire_save_properties(portwire_ctrl* ctrl, portwire_value* text) {
    Reset(text);
    if (ctrl == nullptr || text == nullptr) {
        return PORTWIRE_E_INVALID_ARGUMENT;
    }
    return Guarded([&] {
        *text = pw::MakeString(pw::FormatPropertySet(ctrl->control.Properties()));
        // Runs only after MakeString succeeded, so a save that fails for lack of memory leaves the
        // modified flag set.
        ctrl->control.ClearModified();
        return PORTWIRE_OK;
    });
}

int portwire_load_properties(portwire_ctrl* ctrl, const char* text, size_t length) {
    if (ctrl == nullptr || (text == nullptr && length != 0)) {
        return PORTWIRE_E_INVALID_ARGUMENT;
    }
    return Guarded([&] {
        const auto values = pw::ParsePropertySet({text, length});
        if (!values) {
            // Both branches are cast so that the lambda's return type is int; a refused text
            // leaves every property unchanged.
            return static_cast<int>(PORTWIRE_E_BAD_PROPERTY_SET);
        }
        ctrl->control.LoadProperties(*values);
        return static_cast<int>(PORTWIRE_OK);
    });
}

}  // extern "C"
