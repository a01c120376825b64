/*
 * Plays an instrument behind the Link interface. Each write goes through Output or OutputByte into
 * incoming_ and then Answer, which takes one complete frame off the front. That frame is either a
 * module frame (0x02, hex digits, 0x0D) answered from the plugged modules, or a board frame
 * answered from the text and number tables. The reply replaces pending_, so a reply not yet
 * collected by Input is lost when the next complete frame arrives.
 */
#include "fake_unit.h"

#include <cstdio>

namespace benchcal::testing {

namespace {

// Wraps a payload as header bytes 0x21 0x00, a one-byte length, the payload, and a 16-bit
// big-endian sum of the payload bytes. The payload length must fit in one byte. For example,
// payload bytes 0x45 0x01 sum to 0x46, giving the trailer 0x00 0x46.
std::string Frame(const std::string& payload) {
    unsigned sum = 0;
    for (unsigned char c : payload)
        sum += c;
    std::string frame = {'\x21', '\x00', static_cast<char>(payload.size())};
    frame += payload;
    frame += static_cast<char>((sum >> 8) & 0xFF);
    frame += static_cast<char>(sum & 0xFF);
    return frame;
}

// Reads the byte as 0 to 255, so bytes from 0x80 up do not turn negative.
int Byte(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Two upper-case hex digits of the low byte, so 10 gives "0A" and 300 gives "2C".
std::string Hex(unsigned value) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", value & 0xFF);
    return buf;
}

}  // namespace

// Seeds identity texts in object 134 and sized numbers in object 127, so reads answer before any
// test sets them.
FakeUnit::FakeUnit() {
    SetText(134, 113, "12312019");
    SetText(134, 112, "712001234   ");
    SetText(134, 114, "712101234   ");
    SetNumber(127, 6, 2, 9987);
    SetNumber(127, 242, 3, 0);
    SetNumber(127, 13, 4, 1234);
}

// A missing entry reads as an empty string.
std::string FakeUnit::Text(int object, int attribute) const {
    const auto it = texts_.find({object, attribute});
    return it == texts_.end() ? "" : it->second;
}

// A missing entry reads as 0.
std::uint32_t FakeUnit::Number(int object, int attribute) const {
    const auto it = numbers_.find({object, attribute});
    return it == numbers_.end() ? 0 : it->second.second;
}

// Answer runs after every write, so a reply is ready as soon as a frame is complete. Only one
// frame is taken per write, so a second frame in the same write waits in incoming_ until the next
// write.
void FakeUnit::Output(std::string_view bytes) {
    incoming_ += bytes;
    Answer();
}

void FakeUnit::OutputByte(int byte) {
    incoming_ += static_cast<char>(byte);
    Answer();
}

// Returns at most nChar bytes, fewer when less is pending, and removes what it returns.
std::string FakeUnit::Input(int nChar) {
    std::string out = pending_.substr(0, static_cast<std::size_t>(nChar));
    pending_.erase(0, out.size());
    return out;
}

// A module frame waits for its 0x0D, and the digits between the two markers go to ModuleReply.
void FakeUnit::Answer() {
    if (!incoming_.empty() && incoming_[0] == '\x02') {
        const auto end = incoming_.find('\x0D');
        if (end == std::string::npos)
            return;
        const std::string digits = incoming_.substr(1, end - 1);
        incoming_.erase(0, end + 1);
        pending_ = ModuleReply(digits);
        return;
    }
    // A board frame needs three bytes to learn its length, then that length plus 5 in all (3
    // header bytes and 2 sum bytes). A length byte of 4 means 9 bytes. The sum is not checked.
    if (incoming_.size() < 3 || incoming_.size() < static_cast<std::size_t>(Byte(incoming_, 2)) + 5)
        return;
    const std::string frame = incoming_.substr(0, static_cast<std::size_t>(Byte(incoming_, 2)) + 5);
    incoming_.erase(0, frame.size());
    // Frames are logged even when silent, so tests can see what was sent while no answer comes
    // back.
    boardFrames_.push_back(frame);
    pending_ = silent_ ? "" : BoardReply(frame);
}

// In the payload, byte 0 is the kind, byte 2 the object and byte 3 the attribute. Kinds other than
// 0x45 and 0x35 get no reply.
std::string FakeUnit::BoardReply(const std::string& frame) {
    const std::string payload = frame.substr(3, frame.size() - 5);
    const int kind = Byte(payload, 0);
    const int object = Byte(payload, 2), attribute = Byte(payload, 3);
    if (kind == 0x45) {
        // A raw reply set by the test is used once and then cleared.
        if (!rawReply_.empty())
            return std::exchange(rawReply_, "");
        std::string item = {'\x45', '\x01', static_cast<char>(object), static_cast<char>(attribute)};
        // A text entry wins over a number with the same key. Numbers go out big-endian in their
        // stored size: 9987 in 2 bytes is 0x27 0x03. An unknown key answers size 0 with no value
        // bytes.
        if (const auto t = texts_.find({object, attribute}); t != texts_.end()) {
            item += static_cast<char>(t->second.size());
            item += t->second;
        } else {
            const auto [size, value] = numbers_.count({object, attribute}) ? numbers_[{object, attribute}]
                                                                           : std::pair<int, std::uint32_t>{0, 0};
            item += static_cast<char>(size);
            for (int i = size - 1; i >= 0; --i)
                item += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return Frame(item);
    }
    if (kind == 0x35) {
        // The size is at byte 4 and the data starts at byte 5. Object 134 is stored as text, and
        // every other object as a big-endian number of that size.
        const int size = Byte(payload, 4);
        if (object == 134) {
            texts_[{object, attribute}] = payload.substr(5, static_cast<std::size_t>(size));
        } else {
            std::uint32_t value = 0;
            for (int i = 0; i < size; ++i)
                value = (value << 8) | static_cast<std::uint32_t>(Byte(payload, 5 + static_cast<std::size_t>(i)));
            numbers_[{object, attribute}] = {size, value};
        }
        return std::string("\x21\x00\x03\x35\x01\x2A\x00\x60", 8);
    }
    return "";
}

// Reads fixed hex-digit positions: address at 2 to 3, group at 6 to 7, type at 8 to 9.
std::string FakeUnit::ModuleReply(const std::string& digits) {
    // 23 AA LL GG TT data… CK
    const int address = std::stoi(digits.substr(2, 2), nullptr, 16);
    const std::string group = digits.substr(6, 2), type = digits.substr(8, 2);
    // Name queries are logged before the address is looked up, so queries to empty positions are
    // recorded too. An unplugged address answers with silence.
    if (group == "10" && type == "01")
        nameQueries_.push_back(address);
    const auto it = modules_.find(address);
    if (it == modules_.end())
        return "";
    Module& module = it->second;
    std::string data;
    if (type == "01" || type == "03") {
        const std::string text = type == "01" ? module.name : module.serial;
        for (unsigned char c : text)
            data += Hex(c);
    } else if (type == "04" && module.acceptsSerial) {
        module.serial.clear();
        for (std::size_t i = 10; i + 2 < digits.size(); i += 2)
            module.serial += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    // The length counts group and type plus the data bytes, so a 9-character name gives 2 + 9 =
    // 11.
    std::string body = "23" + Hex(static_cast<unsigned>(address)) + Hex(static_cast<unsigned>(2 + data.size() / 2)) +
                       group + type + data;
    unsigned sum = 0;
    for (std::size_t i = 0; i < body.size(); i += 2)
        sum += static_cast<unsigned>(std::stoi(body.substr(i, 2), nullptr, 16));
    // The checksum makes all the body's bytes plus itself sum to 0 modulo 256. A sum of 0x1FE
    // gives 2, and a sum of 0 gives 0.
    return "\x02" + body + Hex((256 - sum % 256) % 256) + "\x0D";
}

}  // namespace benchcal::testing
