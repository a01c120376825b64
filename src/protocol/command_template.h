#pragma once
// Filling command templates: data, text, the channel slot and the position.
// Templates are module frames in the "~XX" notation whose data area may
// hold placeholders ("aabb", "0x", "xxxxxxxxxxxx", "GG…"); the fill
// routines rebuild the whole data area from the length byte.
#include <optional>
#include <string>
#include <string_view>

namespace benchcal {

struct Session;

// Number of data bytes the template's length byte gives; nothing when the
// template has no readable length of at least 2.
std::optional<int> DataByteCount(std::string_view templ);

// The digits (trimmed) padded on the left with "0" to bytes × 2 digits;
// nothing, after the overflow message, when they are wider.
std::optional<std::string> DataDigits(Session& session, std::string_view digits, int bytes);

// The template's start through command type, the digits (trimmed, padded on
// the left with "0") as the data pairs, and a checksum field for the
// transaction to compute. Digits wider than the field show the overflow
// message and give ""; so does a template without a readable length.
std::string FillData(Session& session, std::string_view templ, std::string_view digits);
// The same, but a short text is padded on the right with blanks ("20").
// An odd number of digits, which cannot make whole bytes, gives "".
std::string FillText(Session& session, std::string_view templ, std::string_view digits);

// The address of a position: the back position (side 1) of a two-position
// module answers one higher.
constexpr int AddressForSide(int frontAddress, int side) { return side == 1 ? frontAddress + 1 : frontAddress; }

// The address one higher: the back position of a two-position module.
std::string ApplySide(std::string_view templ);
// ApplySide when side is 1 (back), the template unchanged otherwise.
std::string ForSide(std::string_view templ, int side);

// How a command set numbers its channel groups.
enum class ChannelSlotRule {
    Gas,          // channel 1, 2, 3: groups 20, 28, 30
    AnalogOutput,  // channel 0 to 3: groups 20, 24, 28, 2C
    Fixed          // no slot: every command keeps the group it was given
};
// The group the rule gives a channel; nothing for a channel it does not know.
std::optional<int> ChannelGroup(ChannelSlotRule rule, int channel);
// Writes the channel's group over the group characters (the "2x" slot); a
// channel the rule does not know leaves the template unchanged.
std::string ApplyChannelSlot(std::string_view templ, int channel,
                             ChannelSlotRule rule = ChannelSlotRule::Gas);

}  // namespace benchcal
