#pragma once
// The member table and late-bound invocation of a control's members.
#include <cstddef>
#include <cstdint>
#include <span>

#include "portwire.h"
#include "portwire_control.h"

namespace benchcal::portwire {

std::span<const portwire_member> Members();
const portwire_member* FindMember(std::int32_t id);
// PORTWIRE_E_UNKNOWN_MEMBER when no member has that name (ASCII case ignored).
std::int32_t FindMemberId(std::string_view name);

// Returns a PORTWIRE_ status; result (optional) is filled only on success.
int Invoke(PortwireControl& control, std::int32_t id, portwire_invoke_kind kind,
           std::span<const portwire_value> args, portwire_value* result);

// A string value whose bytes the library owns.
portwire_value MakeString(std::string_view text);
void FreeValue(portwire_value& value);

}  // namespace benchcal::portwire
