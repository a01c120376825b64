/*
 * Simulates the instrument's main board over a link. InstrumentConnection::Receive splits incoming
 * bytes into frames and passes each to SimInstrument::Handle. Handle routes module frames to the
 * bench module at the addressed position, and board frames to handshakes, item reads or item
 * writes. Only one connection is active at a time: active_ and the connection's instrument_ point
 * at each other, and each side clears the other's pointer when it goes away. A reboot closes the
 * connection, marks the board away for kRebootSeconds and powers the bench on. The bench's fault
 * settings change outgoing replies.
 */
#include "sim/instrument.h"

#include <algorithm>
#include <cmath>

namespace benchcal::sim {

namespace {

constexpr std::uint8_t kRead = 0x45;
constexpr std::uint8_t kWrite = 0x35;
constexpr std::uint8_t kSystem = 0x78;
constexpr std::uint8_t kWriteAcknowledge = 0x2A;
constexpr std::uint8_t kRebootRequest = 0x55;

constexpr std::uint8_t kUnit = 127;
constexpr std::uint8_t kIdentity = 134;
constexpr std::uint8_t kOvenBoard = 112;
constexpr std::uint8_t kOvenSetpoint = 132;
// The oven board answers the oven's items when the bench has one.
constexpr const char* kOvenPosition = "oven";

const Bytes kBypassRequest{0x78, 0x5B, 0x00, 0x01, 0x00, 0x0C, 0x05, 0x10, 0x5B};
const Bytes kBypassReply{0x78, 0x5B, 0x00, 0x06};
const Bytes kBootRequest{0x78, 0x06, 0x00, 0x01, 0x00, 0x0C, 0x05, 0x78, 0x06};
const Bytes kBootAccepted{0x78, 0x06};
// Eight payload bytes: the board already runs its boot loader.
const Bytes kBootAlreadyRunning{0x78, 0x06, 0x00, 0x01, 0x00, 0x0C, 0x05, 0x01};
const Bytes kRunMainRequest{0x78, 0x5A, 0x00, 0x01, 0x01, 0x01, 0xC8, 0x78, 0x5A, 0x00};
const Bytes kRunMainReply{0x78, 0x5A, 0x00, 0x01, 0x01};

// Rounded fixed-point scaling: Hundredths(21.5) is 2150 and Tenths(21.54) is 215.
std::uint32_t Hundredths(double value) { return static_cast<std::uint32_t>(std::lround(value * 100.0)); }
std::uint32_t Tenths(double value) { return static_cast<std::uint32_t>(std::lround(value * 10.0)); }

// Writes a length byte, then the text blank-padded or cut to exactly that length; "AB" with length
// 4 gives 4, 'A', 'B', ' ', ' '.
void AppendText(Bytes& out, const std::string& text, std::size_t length) {
    out.push_back(static_cast<std::uint8_t>(length));
    std::string padded = text;
    padded.resize(length, ' ');
    out.insert(out.end(), padded.begin(), padded.end());
}

// A size byte ahead of the value is the item layout that read replies carry and that WriteItems
// takes apart.
void AppendNumber(Bytes& out, std::uint32_t value, std::size_t size) {
    out.push_back(static_cast<std::uint8_t>(size));
    AppendUnsigned(out, value, size);
}

// Maps the identity object's text attributes to the unit field and its fixed width; for any other
// attribute it returns nullptr and leaves length untouched.
std::string* IdentityText(UnitAttributes& unit, std::uint8_t attribute, std::size_t& length) {
    switch (attribute) {
    case 112: length = 12; return &unit.instrumentSerial;
    case 113: length = 8; return &unit.manufacturingDate;
    case 114: length = 12; return &unit.cassetteSerial;
    default: return nullptr;
    }
}

// One item of a read reply after its object and attribute; false for an
// attribute the unit does not have.
bool AppendAttribute(Bytes& out, UnitAttributes& unit, std::uint8_t object, std::uint8_t attribute) {
    std::size_t length = 0;
    if (object == kIdentity) {
        if (const std::string* text = IdentityText(unit, attribute, length)) {
            AppendText(out, *text, length);
            return true;
        }
        return false;
    }
    if (object == kUnit) {
        switch (attribute) {
        case 5: AppendNumber(out, Tenths(unit.ovenValue), 2); return true;
        // The reported pressure includes the offset, so writing attribute 242 shifts this reading
        // too.
        case 6: AppendNumber(out, Hundredths(unit.barometricSensor + unit.pressureOffset), 2); return true;
        case 13: AppendNumber(out, static_cast<std::uint32_t>(unit.totalRuns), 4); return true;
        case 83: AppendNumber(out, unit.status, 1); return true;
        case 242:
            // A negative offset wraps in the unsigned cast, and the mask keeps the low three
            // bytes: -0.5 gives -50, which is sent as 0xFFFFCE and read back by WriteItems with
            // ReadSigned over three bytes.
            AppendNumber(out, static_cast<std::uint32_t>(std::lround(unit.pressureOffset * 100.0)) & 0xFFFFFF, 3);
            return true;
        default: return false;
        }
    }
    if (object == kOvenBoard && attribute == 23) {
        // Sent as the temperature plus 273.15, in hundredths: 30.0 gives 30315 in three bytes.
        AppendNumber(out, Hundredths(unit.ovenTemperature + 273.15), 3);
        return true;
    }
    if (object == kOvenBoard && attribute == 42) {
        AppendNumber(out, Tenths(unit.ovenBoardValue), 2);
        return true;
    }
    if (object == kOvenSetpoint && attribute == 1) {
        AppendNumber(out, Hundredths(unit.ovenSetpoint + 273.15), 3);
        return true;
    }
    return false;
}

}  // namespace

// Frees the instrument's single active slot; this is skipped when the instrument was destroyed
// first and nulled instrument_.
InstrumentConnection::~InstrumentConnection() {
    if (instrument_)
        instrument_->Release(this);
}

std::string InstrumentConnection::Receive(std::string_view bytes) {
    if (closed_ || !instrument_)
        return {};
    // The bench is brought up to the current time before any frame is answered, so replies reflect
    // its present state.
    instrument_->bench_.Update();
    std::string replies;
    for (const auto& frame : splitter_.Feed(bytes)) {
        // A frame that closed the link (a reboot or a dropped connection) ends the batch: later
        // frames in the same bytes get no reply, but replies already gathered are returned.
        if (closed_)
            break;
        replies += instrument_->Handle(*this, frame);
    }
    return replies;
}

SimInstrument::SimInstrument(Bench& bench, InstrumentPorts ports) : bench_(bench), ports_(ports) {}

SimInstrument::~SimInstrument() {
    // A link may outlive the bench it was connected to: it is then closed.
    if (active_) {
        active_->instrument_ = nullptr;
        active_->closed_ = true;
    }
}

std::unique_ptr<InstrumentConnection> SimInstrument::Accept(int port) {
    bench_.Update();
    // Refused for a port that is neither main nor boot loader, while a client is still connected,
    // or while the bench clock is before awayUntil_, which a reboot sets.
    if ((port != ports_.main && port != ports_.bootLoader) || active_ || bench_.Now() < awayUntil_)
        return nullptr;
    // Plain new is needed because the constructor is private and reachable only through
    // friendship.
    std::unique_ptr<InstrumentConnection> connection(new InstrumentConnection(*this, port));
    active_ = connection.get();
    return connection;
}

// Only the active connection clears the slot, so releasing a connection that is no longer active
// has no effect.
void SimInstrument::Release(InstrumentConnection* c) {
    if (active_ == c)
        active_ = nullptr;
}

void SimInstrument::Reboot(InstrumentConnection& c) {
    // The connection is closed and the slot freed before the bench powers on; the away time starts
    // from the current bench time, so Accept fails for kRebootSeconds.
    c.closed_ = true;
    Release(&c);
    awayUntil_ = bench_.Now() + kRebootSeconds;
    bench_.PowerOn();
}

std::string SimInstrument::Handle(InstrumentConnection& c, const FrameSplitter::Frame& frame) {
    // Board frames with a bad checksum get no reply; module frames are not checked against
    // checksumOk here.
    if (!frame.board)
        return HandleModule(c, frame.bytes);
    if (!frame.checksumOk)
        return {};
    return HandleBoard(c, Bytes(frame.bytes.begin(), frame.bytes.end()));
}

std::string SimInstrument::HandleModule(InstrumentConnection& c, std::string_view digits) {
    const auto frame = ParseModuleFrame(digits);
    if (!frame)
        return {};
    // The address is passed to the bench before the module lookup, so addresses with no module are
    // passed too.
    bench_.NoteAddressed(frame->address);
    SimModule* module = bench_.ModuleAt(frame->address);
    if (!module)
        return {};
    const auto data = module->Respond(frame->group, frame->type, frame->data);
    if (!data)
        return {};
    ModuleFrame reply{frame->address, frame->group, frame->type, *data};
    // replies_ counts module replies over the instrument's whole life, across connections, so the
    // fault period carries on between clients.
    ++replies_;
    const FaultSpec& faults = bench_.Faults();
    // Every Nth reply gets bit 0x08 of its group flipped: with wrongGroupEvery 3, replies 3, 6 and
    // 9 are affected.
    if (faults.wrongGroupEvery > 0 && replies_ % faults.wrongGroupEvery == 0)
        reply.group ^= 0x08;
    const std::uint8_t spoil = faults.badChecksumEvery > 0 && replies_ % faults.badChecksumEvery == 0 ? 1 : 0;
    std::string wire = BuildModuleReply(reply, spoil);
    // moduleFrames_ counts answered module frames per connection and rises only while the fault is
    // set; with dropConnectionAfter 2, the second answer is still sent and then the link closes.
    if (faults.dropConnectionAfter > 0 && ++c.moduleFrames_ >= faults.dropConnectionAfter) {
        c.closed_ = true;
        Release(&c);
    }
    return wire;
}

std::string SimInstrument::HandleBoard(InstrumentConnection& c, const Bytes& payload) {
    if (payload.empty())
        return {};
    switch (payload[0]) {
    case kSystem: return HandleSystem(c, payload);
    case kRead: return ReadItems(payload);
    case kWrite: return WriteItems(c, payload);
    default: return {};
    }
}

std::string SimInstrument::HandleSystem(InstrumentConnection& c, const Bytes& payload) {
    // Each handshake must match the whole payload byte for byte and arrive on its own port: the
    // bypass on any port except the boot loader's, the boot request only on the boot loader's, and
    // the run-main request on either.
    const bool onBootPort = c.port_ == ports_.bootLoader;
    if (payload == kBypassRequest && !onBootPort)
        return BuildBoardFrame(kBypassReply);
    if (payload == kBootRequest && onBootPort) {
        // A repeated boot request while the board is already in the boot loader gets
        // kBootAlreadyRunning and causes no second reboot.
        if (bootLoader_)
            return BuildBoardFrame(kBootAlreadyRunning);
        // The board accepts, then restarts into its boot loader: the client
        // must reconnect once it is back.
        bootLoader_ = true;
        Reboot(c);
        return BuildBoardFrame(kBootAccepted);
    }
    if (payload == kRunMainRequest) {
        // Only leaving the boot loader reboots; the same request in the main firmware is answered
        // without a reboot.
        const bool wasInBootLoader = bootLoader_;
        bootLoader_ = false;
        if (wasInBootLoader)
            Reboot(c);
        return BuildBoardFrame(kRunMainReply);
    }
    return {};
}

std::string SimInstrument::ReadItems(const Bytes& payload) {
    // payload[1] is the item count, and each item is an object byte and an attribute byte: a count
    // of 2 needs exactly 6 bytes, and any other size gets no reply.
    if (payload.size() < 2 || payload.size() != 2u + 2u * payload[1])
        return {};
    UnitAttributes& unit = bench_.Unit();
    SimModule* oven = bench_.ModuleIn(kOvenPosition);
    // The reply starts with the read code and the count, then repeats each object and attribute,
    // followed by its size byte and value.
    Bytes out{kRead, payload[1]};
    for (std::size_t i = 2; i < payload.size(); i += 2) {
        out.push_back(payload[i]);
        out.push_back(payload[i + 1]);
        // A module in the oven position gets the first say on every item: Lost drops the whole
        // reply, and NotMine falls back to the unit's own attributes.
        const BoardItem answer = oven ? oven->ReadBoardItem(payload[i], payload[i + 1], out) : BoardItem::NotMine;
        if (answer == BoardItem::Lost)
            return {};
        if (answer == BoardItem::NotMine && !AppendAttribute(out, unit, payload[i], payload[i + 1]))
            out.push_back(0);  // size 0: an attribute this unit does not have reads as 0
    }
    return SpoilRead(BuildBoardFrame(out));
}

std::string SimInstrument::SpoilRead(std::string frame) {
    constexpr std::size_t kLengthIndex = 2;
    // The bench's read fault changes the finished frame: BadChecksum flips the low bit of the last
    // byte, SerialItem answers with the unit serial whatever was asked, LongLength and ShortLength
    // rewrite the byte at index 2, and Garbage replaces the frame entirely.
    switch (bench_.Faults().boardReadReplies) {
    case BoardReadFault::None: break;
    case BoardReadFault::BadChecksum: frame.back() = static_cast<char>(frame.back() ^ 0x01); break;
    case BoardReadFault::SerialItem: {
        Bytes serial{kRead, 0x01, kIdentity, 112};
        AppendText(serial, bench_.Unit().instrumentSerial, 12);
        frame = BuildBoardFrame(serial);
        break;
    }
    case BoardReadFault::LongLength: frame[kLengthIndex] = static_cast<char>(200); break;
    case BoardReadFault::ShortLength:
        frame[kLengthIndex] = static_cast<char>(frame[kLengthIndex] - 1);
        break;
    case BoardReadFault::Garbage: frame = "\xFE\xFF garbage \x80\r"; break;
    }
    return frame;
}

std::string SimInstrument::WriteItems(InstrumentConnection& c, const Bytes& payload) {
    // payload[1] is the item count; each item is an object, an attribute, a size byte and that
    // many value bytes.
    if (payload.size() < 2)
        return {};
    // Take every item apart first: a frame that does not parse as a whole
    // changes nothing.
    struct Item {
        std::uint8_t object, attribute;
        Bytes value;
    };
    std::vector<Item> items;
    std::size_t at = 2;
    for (int n = 0; n < payload[1]; ++n) {
        if (at + 3 > payload.size())
            return {};
        const std::uint8_t object = payload[at];
        const std::uint8_t attribute = payload[at + 1];
        const std::size_t size = payload[at + 2];
        const bool text = object == kIdentity;
        // Numeric values take 1 to 4 bytes, while identity texts may take any size up to 255. For
        // example, one four-byte item needs 2 + 3 + 4 = 9 payload bytes.
        if ((!text && (size < 1 || size > 4)) || at + 3 + size > payload.size())
            return {};
        items.push_back({object, attribute, Bytes(payload.begin() + at + 3, payload.begin() + at + 3 + size)});
        at += 3 + size;
    }
    // Bytes left over after the counted items make the whole frame refused.
    if (at != payload.size())
        return {};

    UnitAttributes& unit = bench_.Unit();
    SimModule* oven = bench_.ModuleIn(kOvenPosition);
    bool reboot = false;
    // Items are applied in order; a refused or unknown item stops the loop with no acknowledge,
    // after the items before it have taken effect.
    for (const auto& item : items) {
        std::size_t length = 0;
        const auto number = ReadUnsigned(item.value, 0, item.value.size());
        // Identity items never reach the oven module; other items go to it first, and Refused or
        // Lost from it ends the write without an acknowledge.
        const BoardItem answer =
            oven && item.object != kIdentity ? oven->WriteBoardItem(item.object, item.attribute, number)
                                             : BoardItem::NotMine;
        if (answer == BoardItem::Answered)
            continue;
        if (answer != BoardItem::NotMine)
            return {};
        if (item.object == kIdentity) {
            // A text is cut to the field width but not padded; reads pad it with blanks through
            // AppendText.
            std::string* text = IdentityText(unit, item.attribute, length);
            if (!text)
                return {};
            *text = std::string(item.value.begin(), item.value.end()).substr(0, length);
        } else if (item.object == kUnit && item.attribute == 242 && item.value.size() == 3) {
            // Only a three-byte value is taken, so three bytes holding -50 set -0.5; other sizes
            // fall through to the refusal.
            unit.pressureOffset = ReadSigned(item.value, 0, 3) / 100.0;
        } else if (item.object == kUnit && item.attribute == 13) {
            unit.totalRuns = static_cast<std::int32_t>(number);
        } else if (item.object == kUnit && item.attribute == 241 && number == kRebootRequest) {
            reboot = true;
        } else if (item.object == kOvenSetpoint && item.attribute == 1) {
            // Reverses the read encoding: 30315 gives 30.0.
            unit.ovenSetpoint = number / 100.0 - 273.15;
        } else {
            return {};  // read-only or unknown: not acknowledged
        }
    }
    // The reboot comes only after every item has been applied, and the acknowledge is still
    // returned even though the connection is now closed.
    if (reboot)
        Reboot(c);
    return BuildBoardFrame({kWrite, 0x01, kWriteAcknowledge});
}

}  // namespace benchcal::sim
