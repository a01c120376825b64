#pragma once
// The instrument's side of the two framings on the link: printable module
// frames (0x02, hexadecimal digits, 0x0D) and binary board frames ("!", 0,
// length, payload, 16-bit sum). Written here independently of the program's
// protocol layer so that each checks the other's reading of the format.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace benchcal::sim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kModuleStart = 0x02;
inline constexpr std::uint8_t kModuleEnd = 0x0D;
inline constexpr std::uint8_t kFrameHash = 0x23;
inline constexpr std::uint8_t kBoardStart = 0x21;

struct ModuleFrame {
    std::uint8_t address = 0;
    std::uint8_t group = 0;
    std::uint8_t type = 0;
    Bytes data;
};

// Two's complement of the byte sum, so that a frame's bytes sum to 0.
std::uint8_t ModuleChecksum(const Bytes& bytes);

// The characters between 0x02 and 0x0D; nullopt when they are not a whole,
// consistent frame (odd or non-hex digits, no "#", length byte disagreeing
// with the byte count, wrong checksum).
std::optional<ModuleFrame> ParseModuleFrame(std::string_view digits);

// The complete wire form, 0x02 ... 0x0D. checksumDelta spoils the checksum
// on purpose (fault injection).
std::string BuildModuleReply(const ModuleFrame& frame, std::uint8_t checksumDelta = 0);

// Big-endian numbers in data fields.
std::uint32_t ReadUnsigned(const Bytes& data, std::size_t from, std::size_t width);
std::int32_t ReadSigned(const Bytes& data, std::size_t from, std::size_t width);
void AppendUnsigned(Bytes& data, std::uint32_t value, std::size_t width);

// A payload framed as "!", 0, length, payload, sum high, sum low.
std::string BuildBoardFrame(const Bytes& payload);
// The 16-bit sum of a board payload.
std::uint16_t BoardChecksum(const Bytes& payload);

// Splits a byte stream into frames as they complete; bytes outside frames
// are dropped. One per connection.
class FrameSplitter {
public:
    struct Frame {
        bool board = false;
        std::string bytes;  // module: the digits only; board: the payload
        bool checksumOk = true;
    };
    // Frames completed by these bytes, in order.
    std::vector<Frame> Feed(std::string_view bytes);
    void Reset();
    bool InsideFrame() const { return state_ != State::Idle; }

private:
    enum class State { Idle, Module, BoardZero, BoardLength, BoardBody };
    void FinishBoard(std::vector<Frame>& out);

    State state_ = State::Idle;
    std::string buffer_;
    std::size_t boardLength_ = 0;
};

// Longest module frame worth collecting; longer runs are junk.
inline constexpr std::size_t kMaxModuleDigits = 2 * 300;

}  // namespace benchcal::sim
