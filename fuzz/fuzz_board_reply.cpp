// Board replies as a peer may send them: the item walk and the byte readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/board_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int position = static_cast<std::int8_t>(data[0]);
    const int count = data[1] % 8;
    const std::string reply(reinterpret_cast<const char*>(data + 2), size - 2);

    benchcal::ParseBoardReply(reply);
    benchcal::ReplyByte(reply, position);
    const auto unsignedValue = benchcal::ReplyUnsigned(reply, position, count);
    const auto signedValue = benchcal::ReplySigned(reply, position, count);
    if (unsignedValue.has_value() != signedValue.has_value())
        std::abort();
    benchcal::IsWriteAcknowledge(reply);
    if (benchcal::HexBytes(reply).size() != (reply.empty() ? 0 : reply.size() * 3 - 1))
        std::abort();
    // Whatever wraps a payload, the frame holds its length and sum.
    const std::string frame = benchcal::BoardFrame(reply);
    if (!frame.empty() && frame.size() != reply.size() + 5)
        std::abort();
    return 0;
}
