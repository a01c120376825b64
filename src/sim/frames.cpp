/*
 * Encodes and decodes the instrument's two framings: module frames as hexadecimal digits between
 * start and end bytes, with a checksum byte that makes the frame's bytes sum to zero, and binary
 * board frames with a 16-bit sum after the payload. ParseModuleFrame turns digits into bytes and
 * checks the layout and checksum, and BuildModuleReply does the reverse through ModuleChecksum.
 * FrameSplitter is a byte-at-a-time state machine that keeps its state, buffer and expected board
 * length between Feed calls, so a frame split over several reads completes on a later call. The
 * remaining helpers read and write big-endian numbers in data fields.
 */
#include "sim/frames.h"

#include <numeric>

namespace benchcal::sim {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& out, std::uint8_t byte) {
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

}  // namespace

std::uint8_t ModuleChecksum(const Bytes& bytes) {
    const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
    // Example: a byte sum of 501 leaves 245 mod 256, so the checksum is 11 and the total becomes
    // 512. A sum of 0 gives (256 - 0) % 256 = 0, not 256.
    return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

std::optional<ModuleFrame> ParseModuleFrame(std::string_view digits) {
    // Twelve digits are six bytes, the shortest frame: hash, address, length, group, type and
    // checksum.
    if (digits.size() % 2 != 0 || digits.size() < 12)
        return std::nullopt;
    Bytes bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexValue(digits[i]);
        const int low = HexValue(digits[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    // start, address, length, then length bytes, then the checksum
    if (bytes[0] != kFrameHash || bytes[2] < 2 || bytes.size() != 4u + bytes[2])
        return std::nullopt;
    // The checksum byte is included in this sum, so any consistent frame totals a multiple of 256.
    const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
    if (sum % 256 != 0)
        return std::nullopt;
    ModuleFrame frame;
    frame.address = bytes[1];
    frame.group = bytes[3];
    frame.type = bytes[4];
    // The length byte counts group, type and data, so length 4 gives eight bytes in all, with data
    // at bytes 5 and 6. Length 2 gives empty data.
    frame.data.assign(bytes.begin() + 5, bytes.end() - 1);
    return frame;
}

std::string BuildModuleReply(const ModuleFrame& frame, std::uint8_t checksumDelta) {
    Bytes bytes;
    bytes.reserve(6 + frame.data.size());
    for (std::uint8_t b : {kFrameHash, frame.address, static_cast<std::uint8_t>(2 + frame.data.size()),
                           frame.group, frame.type})
        bytes.push_back(b);
    for (std::uint8_t b : frame.data)
        bytes.push_back(b);
    // The delta is added after the sum is taken, so the reply's bytes sum to checksumDelta mod
    // 256. The default of 0 keeps the frame valid.
    bytes.push_back(static_cast<std::uint8_t>(ModuleChecksum(bytes) + checksumDelta));
    std::string wire(1, static_cast<char>(kModuleStart));
    for (auto b : bytes)
        AppendHex(wire, b);
    wire.push_back(static_cast<char>(kModuleEnd));
    return wire;
}

std::uint32_t ReadUnsigned(const Bytes& data, std::size_t from, std::size_t width) {
    std::uint32_t value = 0;
    // Stops at the end of data, so a short field yields only the bytes present. A width over 4
    // shifts the earliest bytes out of the 32-bit value.
    for (std::size_t i = from; i < from + width && i < data.size(); ++i)
        value = (value << 8) | data[i];
    return value;
}

std::int32_t ReadSigned(const Bytes& data, std::size_t from, std::size_t width) {
    const std::uint32_t raw = ReadUnsigned(data, from, width);
    if (width == 0 || width >= 4)
        return static_cast<std::int32_t>(raw);
    const std::uint32_t signBit = 1u << (8 * width - 1);
    // Example: width 2 and raw 0xFFFE set bit 0x8000, so 0x10000 is taken away and the result is
    // -2.
    return static_cast<std::int32_t>(raw & signBit ? raw - (signBit << 1) : raw);
}

void AppendUnsigned(Bytes& data, std::uint32_t value, std::size_t width) {
    // Writes the low width bytes, most significant first, and drops higher bits: 0x012345 with
    // width 2 gives 0x23 0x45.
    for (std::size_t i = width; i-- > 0;)
        data.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

std::uint16_t BoardChecksum(const Bytes& payload) {
    return static_cast<std::uint16_t>(std::accumulate(payload.begin(), payload.end(), 0u) & 0xFFFF);
}

std::string BuildBoardFrame(const Bytes& payload) {
    std::string frame{static_cast<char>(kBoardStart), '\0', static_cast<char>(payload.size())};
    frame.append(payload.begin(), payload.end());
    const std::uint16_t sum = BoardChecksum(payload);
    frame.push_back(static_cast<char>(sum >> 8));
    frame.push_back(static_cast<char>(sum & 0xFF));
    return frame;
}

std::vector<FrameSplitter::Frame> FrameSplitter::Feed(std::string_view bytes) {
    std::vector<Frame> out;
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (state_) {
        case State::Idle:
            if (byte == kModuleStart) {
                state_ = State::Module;
                buffer_.clear();
            } else if (byte == kBoardStart) {
                state_ = State::BoardZero;
            }
            break;
        case State::Module:
            if (byte == kModuleEnd) {
                // Module frames are marked as passing here; their checksum is checked only when
                // ParseModuleFrame reads the digits.
                out.push_back({false, buffer_, true});
                state_ = State::Idle;
            } else if (byte == kModuleStart) {
                buffer_.clear();  // a new frame starts; the broken one is dropped
            } else if (buffer_.size() < kMaxModuleDigits) {
                buffer_.push_back(c);
            } else {
                state_ = State::Idle;
            }
            break;
        case State::BoardZero:
            state_ = byte == 0 ? State::BoardLength : State::Idle;
            break;
        case State::BoardLength:
            boardLength_ = byte;
            buffer_.clear();
            state_ = State::BoardBody;
            break;
        case State::BoardBody:
            buffer_.push_back(c);
            // The body is the payload plus two checksum bytes, so a length of 0 still waits for
            // two bytes.
            if (buffer_.size() == boardLength_ + 2)
                FinishBoard(out);
            break;
        }
    }
    return out;
}

void FrameSplitter::FinishBoard(std::vector<Frame>& out) {
    const Bytes payload(buffer_.begin(), buffer_.end() - 2);
    const auto high = static_cast<std::uint8_t>(buffer_[buffer_.size() - 2]);
    const auto low = static_cast<std::uint8_t>(buffer_.back());
    // The trailer is read big-endian. A frame whose sum fails is still passed on, with checksumOk
    // false.
    const bool ok = BoardChecksum(payload) == ((high << 8) | low);
    out.push_back({true, std::string(payload.begin(), payload.end()), ok});
    state_ = State::Idle;
}

// Drops any partial frame. boardLength_ is left as it is because it is set again before each board
// body.
void FrameSplitter::Reset() {
    state_ = State::Idle;
    buffer_.clear();
}

}  // namespace benchcal::sim
