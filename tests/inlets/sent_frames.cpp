/*
 * Takes outgoing module frames apart and keeps them in TapLink, a Link wrapper: each Output is
 * parsed, recorded, shown to the observer and forwarded unless the drop predicate claims it, and
 * NameQueries and Count only read that record.
 */
#include "sent_frames.h"

#include "protocol/hex.h"
#include "protocol/module_frame.h"

namespace benchcal::testing {

std::optional<SentCommand> ParseSentFrame(std::string_view sent) {
    const auto start = sent.rfind(kFrameStart);
    const auto end = sent.find(kFrameEnd, start == std::string_view::npos ? 0 : start);
    // At least 12 digits must lie between the two markers; anything shorter gives no command.
    if (start == std::string_view::npos || end == std::string_view::npos || end - start < 13)
        return std::nullopt;
    const std::string digits(sent.substr(start + 1, end - start - 1));
    const auto byte = [&](std::size_t i) { return ParseHexByte(digits.substr(i * 2, 2)).value_or(-1); };
    // Bytes 0 and 2 are skipped, a pair that is not hex becomes -1, and the last two digits are
    // left out of data, so exactly 12 digits give empty data.
    return SentCommand{byte(1), byte(3), byte(4), digits.substr(10, digits.size() - 12)};
}

void TapLink::Output(std::string_view bytes) {
    if (const auto command = ParseSentFrame(bytes)) {
        sent_.push_back(*command);
        if (observe_)
            observe_(*command);
        // A dropped frame is still recorded and observed; only the inner link never sees it.
        if (drop_ && drop_(*command))
            return;
    }
    inner_.Output(bytes);
}

std::vector<int> TapLink::NameQueries() const {
    // Only consecutive repeats collapse: queries to 0x20, 0x20, 0x22, 0x20 give 0x20, 0x22, 0x20.
    std::vector<int> addresses;
    for (const SentCommand& command : sent_)
        if (command.group == 0x10 && command.type == 0x01 &&
            (addresses.empty() || addresses.back() != command.address))
            addresses.push_back(command.address);
    return addresses;
}

int TapLink::Count(int address, int group, int type) const {
    int count = 0;
    for (const SentCommand& command : sent_)
        count += command.address == address && command.group == group && command.type == type ? 1 : 0;
    return count;
}

}  // namespace benchcal::testing
