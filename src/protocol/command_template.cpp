/*
 * Edits module command frames as text at fixed character positions of the 15-character header. The
 * length digits give how many data bytes follow group and type. Fill trims and pads the caller's
 * digits to exactly that many, and Assemble keeps the header and appends the pairs and a "~ck"
 * field. ApplySide and ApplyChannelSlot rewrite the address and group digits in place, and return
 * the text unchanged when it is too short or unreadable. Nothing keeps state, and each step
 * touches different header characters, so fill, side and slot can be applied in any order.
 */
#include "protocol/command_template.h"

#include "core/numtext.h"
#include "core/session.h"
#include "protocol/hex.h"

namespace benchcal {

namespace {

// Offsets follow the frame "~23~AA~LL~GG~TT": a tilde before each two-digit field puts the address
// at 4, the length at 7 and the group at 10.
constexpr std::size_t kHeaderLength = 15;   // "~23~AA~LL~GG~TT"
constexpr std::size_t kLengthAt = 7;        // 0-based position of the length digits
constexpr std::size_t kAddressAt = 4;
constexpr std::size_t kGroupAt = 10;
// The length byte counts group and type as well as the data, so a length of 05 leaves 3 data
// bytes.
constexpr int kGroupAndType = 2;

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Everything in the template after the header, placeholders included, is dropped. The digits are
// cut into pairs, so an odd count would leave a one-digit last field; Fill's size check keeps that
// from reaching here.
std::string Assemble(std::string_view templ, const std::string& digits) {
    std::string command(templ.substr(0, kHeaderLength));
    for (std::size_t i = 0; i < digits.size(); i += 2)
        command += "~" + digits.substr(i, 2);
    return command + "~ck";
}

// The digits trimmed and widened by pad; nothing, after the overflow
// message, when they are wider than the field.
template <typename Pad>
std::optional<std::string> Fit(Session& session, std::string_view rawDigits, int bytes, Pad pad) {
    const std::size_t width = static_cast<std::size_t>(bytes) * 2;
    std::string digits = Trimmed(rawDigits);
    // Width is compared after trimming, so blanks or tabs around the digits never trigger the
    // overflow message.
    if (digits.size() > width) {
        session.op.Ask({"Error! inserted string exceed lenght of command lenght (" +
                            Str(static_cast<double>(width)) + " character)",
                        session.ModeTitle, Buttons::Ok, Icon::Exclamation});
        return std::nullopt;
    }
    pad(digits, width);
    return digits;
}

// Shared by FillData and FillText: the data area rebuilt from the length byte.
template <typename Pad>
std::string Fill(Session& session, std::string_view templ, std::string_view digits, Pad pad) {
    const auto count = DataByteCount(templ);
    if (!count)
        return {};
    const auto data = Fit(session, digits, *count, pad);
    // The size check catches PadWithBlanks overshooting: width 6 and five digits grow to seven, so
    // FillText gives "".
    if (!data || data->size() != static_cast<std::size_t>(*count) * 2)
        return {};
    return Assemble(templ, *data);
}

void PadWithZeros(std::string& digits, std::size_t width) { digits.insert(0, width - digits.size(), '0'); }

// An odd shortfall leaves one digit more than the width.
void PadWithBlanks(std::string& digits, std::size_t width) {
    while (digits.size() < width)
        digits += "20";
}

}  // namespace

std::optional<int> DataByteCount(std::string_view templ) {
    if (templ.size() < kHeaderLength)
        return std::nullopt;
    const auto length = ParseHexByte(templ.substr(kLengthAt, 2));
    if (!length || *length < kGroupAndType)
        return std::nullopt;
    return *length - kGroupAndType;
}

std::optional<std::string> DataDigits(Session& session, std::string_view digits, int bytes) {
    return Fit(session, digits, bytes, PadWithZeros);
}

std::string FillData(Session& session, std::string_view templ, std::string_view digits) {
    return Fill(session, templ, digits, PadWithZeros);
}

std::string FillText(Session& session, std::string_view templ, std::string_view digits) {
    return Fill(session, templ, digits, PadWithBlanks);
}

std::string ApplySide(std::string_view templ) {
    std::string command(templ);
    if (command.size() < kAddressAt + 2)
        return command;
    const auto address = ParseHexByte(command.substr(kAddressAt, 2));
    // "~23~02~…" becomes "~23~03~…"; an address that is not two hex digits leaves the template as
    // it was.
    if (address)
        command.replace(kAddressAt, 2, HexByte(static_cast<unsigned>(AddressForSide(*address, 1))));
    return command;
}

std::string ForSide(std::string_view templ, int side) {
    return side == 1 ? ApplySide(templ) : std::string(templ);
}

std::optional<int> ChannelGroup(ChannelSlotRule rule, int channel) {
    switch (rule) {
    case ChannelSlotRule::Gas:
        // Gas channels are 8 groups apart: channel 2 gives 0x20 + 8 = 0x28. Channel 0 and channels
        // past 3 give nothing.
        if (channel >= 1 && channel <= 3)
            return 0x20 + 8 * (channel - 1);
        return std::nullopt;
    case ChannelSlotRule::AnalogOutput:
        // Analog outputs start at channel 0 and are 4 groups apart: channel 3 gives 0x2C.
        if (channel >= 0 && channel <= 3)
            return 0x20 + 4 * channel;
        return std::nullopt;
    case ChannelSlotRule::Fixed: return std::nullopt;
    }
    return std::nullopt;
}

std::string ApplyChannelSlot(std::string_view templ, int channel, ChannelSlotRule rule) {
    std::string command(templ);
    const auto group = ChannelGroup(rule, channel);
    // Only the two group characters change. A template shorter than 12 characters, or a channel
    // the rule does not know, comes back unchanged.
    if (group && command.size() >= kGroupAt + 2)
        command.replace(kGroupAt, 2, HexByte(static_cast<unsigned>(*group)));
    return command;
}

}  // namespace benchcal
