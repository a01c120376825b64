// Replies as a peer may send them, checked against the commands the program
// sends: nothing may crash, and an accepted reply must be consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/hex.h"
#include "protocol/module_frame.h"

namespace {
constexpr const char* kCommands[] = {
    "~23~20~02~18~07~9C", "~23~22~02~18~01~A0", "~23~02~04~18~09~00~1A~9C", "~23~20~02~10~01~AA", "",
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view command = kCommands[data[0] % std::size(kCommands)];
    const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string text = benchcal::ReplyText(raw);
    const std::string checked = benchcal::CheckReply(command, text);
    if (!benchcal::IsReplyError(checked)) {
        // Accepted data is whole hexadecimal bytes.
        if (checked.size() % 2 != 0 || !benchcal::IsHexText(checked))
            std::abort();
    }
    benchcal::CheckReply(command, raw);
    benchcal::CheckReply(raw, command);

    // A text the checksum routine accepts must come out as a frame whose
    // bytes sum to zero.
    const std::string filled = benchcal::FillChecksum(raw);
    if (!filled.empty()) {
        unsigned sum = 0;
        for (std::size_t at = 1; at + 1 < filled.size(); at += 3)
            sum += *benchcal::ParseHexByte(filled.substr(at, 2));
        if (sum % 256 != 0)
            std::abort();
        benchcal::WireFrame(filled);
    }
    return 0;
}
