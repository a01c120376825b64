// Board replies as a peer may send them: the checks that decide whether a
// reply is one, the item walk and the byte readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/board_frame.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int position = static_cast<std::int8_t>(data[0]);
    const int count = data[1] % 8;
    const std::string reply(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::string text = benchcal::ParseBoardReply(reply);
    benchcal::ReplyByte(reply, position);
    const auto unsignedValue = benchcal::ReplyUnsigned(reply, position, count);
    const auto signedValue = benchcal::ReplySigned(reply, position, count);
    Require(unsignedValue.has_value() == signedValue.has_value());
    Require(benchcal::HexBytes(reply).size() == (reply.empty() ? 0 : reply.size() * 3 - 1));
    // Whatever wraps a payload, the frame holds its length and sum.
    const std::string frame = benchcal::BoardFrame(reply);
    Require(frame.empty() || frame.size() == reply.size() + 5);

    // Only a whole frame is a reply, and it is its own payload framed again.
    const auto payload = benchcal::BoardPayload(reply);
    Require(!payload || benchcal::BoardFrame(*payload) == reply);
    Require(text.empty() || (payload && !payload->empty() && payload->front() == benchcal::kBoardRead));
    Require(!benchcal::IsWriteAcknowledge(reply) || payload);

    // Reading a whole frame asks for its header, then for exactly the rest,
    // then for nothing.
    for (std::size_t arrived = 0; arrived <= reply.size(); ++arrived) {
        const std::size_t more = benchcal::BoardFrameRemainder(reply.substr(0, arrived));
        Require(more == 0 || arrived + more <= 3 + 255 + 2);
        if (payload)
            Require(arrived + more == (arrived < 3 ? 3 : reply.size()));
    }

    // An answer to a one-item read names what was asked; any answer is a
    // whole frame of the request's kind.
    const int object = data[0];
    const int attribute = data[1];
    if (benchcal::AnswersBoardRequest(benchcal::BuildReadFrame(object, attribute), reply)) {
        Require(payload && payload->size() >= 5);
        Require(static_cast<std::uint8_t>((*payload)[0]) == benchcal::kBoardRead && (*payload)[1] == 1);
        Require(static_cast<std::uint8_t>((*payload)[2]) == object &&
                static_cast<std::uint8_t>((*payload)[3]) == attribute);
        Require(static_cast<std::uint8_t>((*payload)[4]) + 5u == payload->size());
    }
    if (benchcal::AnswersBoardRequest(benchcal::BuildWriteFrame({object, attribute, 1, 0}), reply))
        Require(payload && !payload->empty() && payload->front() == benchcal::kBoardWrite);
    return 0;
}
