/*
 * Gets a reading typed by the operator through the session's value dialog, and turns meter text
 * into a number only when the whole trimmed text is one.
 */
#include "bench/manual_entry.h"

#include <charconv>
#include <cmath>

namespace benchcal {

namespace {

// Nobody answers a question this many times with Cancel on purpose.
constexpr int kMaxCancels = 10;
constexpr int kEntryMaxLength = 8;

}  // namespace

bool EnterReading(Session& session, const ManualReading& reading, const std::string& failure,
                  double& value) {
    ValueRequest request;
    request.initial = "";
    request.caption = reading.caption;
    request.generalLabel = reading.generalLabel;
    request.inputLabel = reading.inputLabel;
    request.unit = "";
    request.check = InputCheck::Number;
    request.min = reading.min;
    request.max = reading.max;
    request.maxLength = kEntryMaxLength;
    // Each reply that is not accepted uses one of the ten asks. Escape stops the loop before the
    // next ask.
    for (int asked = 0; asked < kMaxCancels && !session.EscPressed; ++asked) {
        const ValueReply reply = session.op.EnterValue(request);
        if (reply.accepted) {
            value = reply.value;
            return true;
        }
    }
    value = 0;
    session.MeterErrorText = failure + "\rNo value was entered.";
    return false;
}

bool ParseReading(std::string_view text, double& value) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return false;
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    // from_chars takes no leading '+', so it is stripped here; "+-5" is refused rather than read
    // as -5.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-')
            return false;
    }
    double parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Trailing text such as "12.5kPa" leaves end short and is refused, as are the infinities and
    // NaN that from_chars accepts.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

}  // namespace benchcal
