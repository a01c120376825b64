/*
 * Reads and writes the unit's own values through one-item board frames built by the encoding layer
 * and sent with Instrument::BoardTransaction, and turns the replies into kPa, degrees C and text.
 * Total-runs reads and resets go another way: TimedExchange flushes, pauses and sends byte by byte
 * on the session's link, and RepeatExchange repeats that up to RetryCount times. Operator entries
 * take the path SendUnitValue, Trim, CheckUnitValue, then either the pressure-offset computation
 * or a padded string write chosen from kIdentityFields. Failed reads come back as "" or nullopt,
 * so callers can tell a missing reading from a zero.
 */
#include "protocol/unit_data.h"

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "protocol/board_frame.h"
#include "protocol/encoding.h"
#include "protocol/instrument.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <exception>

namespace benchcal {

namespace {

using namespace unit_attr;

// The most bytes InputFrame may take for one timed reply.
constexpr int kReplyLimit = 255;
// The total-runs exchanges keep the unit's fixed pauses.
constexpr int kLeadMs = 500;
// The wait between the last byte sent and the read of the reply.
constexpr int kReplyPauseMs = 1000;
// Used only between failed attempts; no pause follows the last one.
constexpr int kRetryPauseMs = 1000;
// A read reply of one four-byte item.
constexpr std::string_view kTotalRunsReply{"\x21\x00\x09\x45", 4};

constexpr int kOvenObject = 112;
constexpr int kOvenSetpointObject = 132;
constexpr int kOvenSetpointAttribute = 1;
constexpr int kUnitOvenValue = 5;
constexpr int kUnitStatus = 83;
constexpr int kOvenTemperature = 23;
constexpr int kOvenBoardValue = 42;
// ReadUnitOvenValue gives up after this many unusable replies.
constexpr int kUnitOvenValueReads = 4;
constexpr double kKelvinOffset = 273.15;

constexpr int kDateLength = 8;
constexpr int kSerialFieldLength = 12;
// SerialShapeOk reads characters 3 and 4, so this minimum also keeps that substr in range.
constexpr std::size_t kSerialMinLength = 9;
constexpr double kPressureMin = 50, kPressureMax = 150;
constexpr double kOffsetLimit = 10;

// Strips only spaces, not tabs; an empty or all-space text gives "", e.g. "  7AB00C123 " gives
// "7AB00C123".
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A fixed board exchange with the unit's own pauses: flush, wait, send the
// frame byte by byte, wait, read one frame. "" when nothing came back or
// the send failed (the failure is shown).
std::string TimedExchange(Instrument& gc, std::string_view frame) {
    Session& s = gc.session();
    Link& link = gc.link();
    if (s.CommOpen)
        link.Flush();
    WaitMs(s, kLeadMs);
    // Checked after the lead pause, so a closed link sends nothing and yields "".
    if (!s.CommOpen)
        return "";
    try {
        // The cast to uint8_t makes bytes above 0x7F go out as 128–255 rather than negative ints.
        for (const char byte : frame)
            link.OutputByte(static_cast<std::uint8_t>(byte));
    } catch (const std::exception& error) {
        s.op.Ask({error.what(), s.ModeTitle, Buttons::Ok, Icon::Critical});
        return "";
    }
    WaitMs(s, kReplyPauseMs);
    return link.InputFrame(kReplyLimit, BoardFrameRemainder);
}

// Tries the exchange RetryCount times until accept takes the reply.
template <typename Accept>
bool RepeatExchange(Instrument& gc, std::string_view frame, Accept accept) {
    // A RetryCount of zero or below still makes one attempt.
    const int attempts = std::max(1, gc.session().RetryCount);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (accept(TimedExchange(gc, frame)))
            return true;
        if (attempt < attempts)
            WaitMs(gc.session(), kRetryPauseMs);
    }
    return false;
}

// True for an empty text; the date check tests the length first. The unsigned char parameter keeps
// isdigit defined for high bytes.
bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The number in two characters from at, e.g. "12252023" gives 12 at 0 and 25 at 2.
int TwoDigitNumber(const std::string& text, std::size_t at) {
    return static_cast<int>(LeadingNumber(text.substr(at, 2)));
}

// First character '7' or 'S', characters 3–4 one of the two kinds; longer texts pass too, e.g.
// "7AB00C123" has kind "00".
bool SerialShapeOk(const std::string& text, const char* kindA, const char* kindB) {
    if (text.size() < kSerialMinLength || (text[0] != '7' && text[0] != 'S'))
        return false;
    const std::string kind = text.substr(3, 2);
    return kind == kindA || kind == kindB;
}

// Ties an operator value to its attribute of kIdentityObject and the padded length SendUnitValue
// writes; the pressure has no entry because it goes through SendPressure.
struct IdentityField {
    UnitValue which;
    int attribute;
    int length;
};
constexpr std::array<IdentityField, 3> kIdentityFields = {{
    {UnitValue::ManufacturingDate, kManufacturingDate, kDateLength},
    {UnitValue::InstrumentSerial, kInstrumentSerial, kSerialFieldLength},
    {UnitValue::CassetteSerial, kCassetteSerial, kSerialFieldLength},
}};

UnitSendResult SendPressure(Instrument& gc, double entered) {
    // Zeroing first makes the following read the pressure without any earlier offset applied, so
    // the difference is the whole correction.
    WritePressureOffset(gc, 0);
    const double read = ReadBarometricPressure(gc);
    // Rounds to hundredths: entered 101.3, read 99.874 gives 142.6 + 0.5 = 143.1, cut to 143,
    // offset 1.43.
    const double offset = Int((entered - read) * 100 + 0.5) / 100;
    // On refusal the offset stays at the 0 written above and refused stops the sending.
    if (offset < -kOffsetLimit || offset > kOffsetLimit)
        return {true,
                "Sorry the calculated offset is out of limits\r"
                "Can compensate +/- 10kPa, the calculated offset is:" +
                    FormatNumber(offset, "##0.00") +
                    "\rThere is a problem on entered ambient pressure or internal P sensor."};
    WritePressureOffset(gc, offset);
    return {};
}

}  // namespace

std::string ReadUnitRaw(Instrument& gc, int object, int attribute) {
    std::string reply;
    // BoardTransaction returning anything but 0 gives "", never a partial reply.
    return gc.BoardTransaction(BuildReadFrame(object, attribute), reply) == 0 ? reply : "";
}

namespace {

// The unit's numbers as their board items give them: hundredths of a kPa,
// the offset a 24-bit two's complement field.
double PressureOfText(const std::string& text) { return LeadingNumber(text) / 100; }
// The field is 24-bit two's complement, e.g. 16777116 (0xFFFF9C) extends to -100, so -1.00 kPa.
double OffsetOfText(const std::string& text) {
    return SignExtend24(static_cast<std::int32_t>(LeadingNumber(text))) / 100.0;
}

}  // namespace

std::string ReadUnitText(Instrument& gc, int object, int attribute) {
    return ParseBoardReply(ReadUnitRaw(gc, object, attribute));
}

std::string WriteUnitValue(Instrument& gc, int object, int attribute, int size, std::uint32_t value) {
    std::string reply;
    return gc.BoardTransaction(BuildWriteFrame(BoardWriteItem{object, attribute, size, value}), reply) == 0
               ? reply
               : "";
}

void WriteUnitText(Instrument& gc, int object, int attribute, int length, const std::string& text) {
    std::string reply;
    // The status and reply are ignored; a reload shows what the unit kept.
    gc.BoardTransaction(BuildStringWriteFrame(object, attribute, length, text), reply);
}

std::string ReadTotalRuns(Instrument& gc) {
    std::string runs;
    const std::string frame = BuildReadFrame(kUnitObject, kTotalRuns);
    // A reply counts only if it answers this frame and starts with the fixed four-byte header; the
    // signed four-byte count is at offset 9, and runs stays "" when every attempt fails.
    RepeatExchange(gc, frame, [&](const std::string& reply) {
        if (!AnswersBoardRequest(frame, reply) || !ReplyStartsWith(reply, kTotalRunsReply))
            return false;
        runs = std::to_string(*ReplySigned(reply, 9, 4));
        return true;
    });
    return runs;
}

int ResetTotalRuns(Instrument& gc) {
    Session& s = gc.session();
    // Any write acknowledge is taken as success; the message goes to the operator either way.
    const bool ok = RepeatExchange(gc, BuildWriteFrame(BoardWriteItem{kUnitObject, kTotalRuns, 4, 0}),
                                   [](const std::string& reply) { return IsWriteAcknowledge(reply); });
    Message message{ok ? "Total runs zeroed!!!!!" : "Error resetting the total runs", s.ModeTitle};
    message.callsBack = true;
    s.op.Ask(message);
    return ok ? 0 : -1;
}

int WriteOvenSetpoint(Instrument& gc, double celsius) {
    // E.g. 40 °C gives round(313.15 × 100) = 31315 for the 3-byte field.
    const double centiKelvin = std::round((celsius + kKelvinOffset) * 100);
    // A set-point the 3-byte field cannot hold is never sent.
    if (!(centiKelvin >= 0 && centiKelvin <= 0xFFFFFF))
        return -1;
    const std::string reply = WriteUnitValue(gc, kOvenSetpointObject, kOvenSetpointAttribute, 3,
                                             static_cast<std::uint32_t>(centiKelvin));
    return IsWriteAcknowledge(reply) ? 0 : -1;
}

double ReadBarometricPressure(Instrument& gc) {
    return PressureOfText(ReadUnitText(gc, kUnitObject, kBarometricPressure));
}

double ReadPressureOffset(Instrument& gc) { return OffsetOfText(ReadUnitText(gc, kUnitObject, kPressureOffset)); }

void WritePressureOffset(Instrument& gc, double kPa) {
    // lround then a 24-bit mask: -1.00 kPa gives -100, sent as 0xFFFF9C.
    const auto hundredths = static_cast<std::int32_t>(std::lround(kPa * 100));
    WriteUnitValue(gc, kUnitObject, kPressureOffset, 3, static_cast<std::uint32_t>(hundredths) & 0xFFFFFFu);
}

std::optional<double> ReadUnitOvenValue(Instrument& gc) {
    for (int read = 0; read < kUnitOvenValueReads; ++read) {
        const std::string reply = ReadUnitRaw(gc, kUnitObject, kUnitOvenValue);
        // Only a 12-byte reply is used; its two bytes at 9 are tenths, e.g. 253 gives 25.3.
        if (reply.size() == 12)
            return *ReplyUnsigned(reply, 9, 2) / 10.0;
    }
    return std::nullopt;
}

std::optional<double> ReadOvenTemperature(Instrument& gc) {
    const std::string reply = ReadUnitRaw(gc, kOvenObject, kOvenTemperature);
    // Byte 8 must equal the width read at 9; the three bytes are hundredths of a kelvin, e.g.
    // 31315 gives 40.0 °C.
    if (reply.size() != 13 || ReplyByte(reply, 8) != 3)
        return std::nullopt;
    return *ReplyUnsigned(reply, 9, 3) / 100.0 - kKelvinOffset;
}

std::optional<double> ReadOvenBoardValue(Instrument& gc) {
    const std::string reply = ReadUnitRaw(gc, kOvenObject, kOvenBoardValue);
    // Same shape test as the oven temperature, with a two-byte value in tenths.
    if (reply.size() != 12 || ReplyByte(reply, 8) != 2)
        return std::nullopt;
    return *ReplyUnsigned(reply, 9, 2) / 10.0;
}

std::optional<int> ReadUnitStatusBit(Instrument& gc) {
    const std::string reply = ReadUnitRaw(gc, kUnitObject, kUnitStatus);
    if (reply.size() <= 9)
        return std::nullopt;
    // Only bit 0x08 of byte 9 counts; the other status bits are ignored.
    return (*ReplyByte(reply, 9) & 0x08) == 0 ? -1 : 0;
}

UnitIdentity ReadUnitIdentity(Instrument& gc) {
    // Each value is read on its own, so one unanswered read leaves only its field empty.
    UnitIdentity id;
    id.manufacturingDate = Trim(ReadUnitText(gc, kIdentityObject, kManufacturingDate));
    id.instrumentSerial = Trim(ReadUnitText(gc, kIdentityObject, kInstrumentSerial));
    id.cassetteSerial = Trim(ReadUnitText(gc, kIdentityObject, kCassetteSerial));
    const std::string pressure = ReadUnitText(gc, kUnitObject, kBarometricPressure);
    if (!pressure.empty())
        id.barometricPressure = PlainNumber(PressureOfText(pressure));
    const std::string offset = ReadUnitText(gc, kUnitObject, kPressureOffset);
    // The flag, not the number, tells whether the offset was read, since both cases fill
    // pressureOffset.
    id.pressureOffsetRead = !offset.empty();
    id.pressureOffset = OffsetOfText(offset);
    id.totalRuns = ReadTotalRuns(gc);
    return id;
}

std::string OffsetText(double kPa) {
    // The nudge keeps 2.40, held as 2.3999…, from being cut to 2.39.
    const double cut = std::trunc(kPa * 100 + (kPa < 0 ? -1e-7 : 1e-7)) / 100;
    return FormatNumber(cut, "##0.00");
}

bool UnitValueSendAllowed(UnitValue which, bool factoryMode) {
    return factoryMode || which == UnitValue::InstrumentSerial || which == UnitValue::BarometricPressure;
}

std::optional<std::string> CheckUnitValue(UnitValue which, const std::string& text) {
    switch (which) {
    case UnitValue::ManufacturingDate: {
        // MMDDYYYY with month 1–12, day 1–31 and a year starting "20"; the day is not checked
        // against the month, so "02312023" passes while "13012023" is refused.
        const bool ok = text.size() == kDateLength && AllDigits(text) && TwoDigitNumber(text, 0) >= 1 &&
                        TwoDigitNumber(text, 0) <= 12 && TwoDigitNumber(text, 2) >= 1 &&
                        TwoDigitNumber(text, 2) <= 31 && text.substr(4, 2) == "20";
        if (ok)
            return std::nullopt;
        return "Sorry the date must be 8 characters, with valid Month, Day, and Year\r"
               "A valid date is 'MMDDYYYY'";
    }
    case UnitValue::InstrumentSerial:
        if (SerialShapeOk(text, "00", "01"))
            return std::nullopt;
        return "Sorry the Serial number must be 9 characters, and starting with '7'\r"
               "A valid Serial Number is '7xx00xxxx'";
    case UnitValue::CassetteSerial:
        if (SerialShapeOk(text, "10", "11"))
            return std::nullopt;
        return "Sorry the Electronic box Serial number must be 9 characters, and starting with '7'\r"
               "A valid Serial Number is '7xx10xxxx'";
    case UnitValue::BarometricPressure: {
        const double kPa = LeadingNumber(text);
        // Both ends, 50 and 150 kPa, are accepted.
        if (kPa >= kPressureMin && kPa <= kPressureMax)
            return std::nullopt;
        return "Sorry the entered pressure is out of limits\r"
               "A valid Pressure is from 50 to 150 kPa";
    }
    }
    // Reached only for a value outside the enum's four cases.
    return std::nullopt;
}

UnitSendResult SendUnitValue(Instrument& gc, UnitValue which, const std::string& text) {
    const std::string trimmed = Trim(text);
    if (const auto refusal = CheckUnitValue(which, trimmed))
        return {true, *refusal};
    if (which == UnitValue::BarometricPressure)
        return SendPressure(gc, LeadingNumber(trimmed));
    // Writes only the field matching which, padded or cut to that field's length.
    for (const IdentityField& field : kIdentityFields)
        if (field.which == which)
            WriteUnitText(gc, kIdentityObject, field.attribute, field.length, trimmed);
    return {};
}

}  // namespace benchcal
