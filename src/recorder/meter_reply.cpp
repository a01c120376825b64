#include "recorder/meter_reply.h"

#include "bench/manual_entry.h"

namespace benchcal {

namespace {

constexpr auto npos = std::string_view::npos;

bool TaggedAfter(std::string_view reply, std::size_t comma, std::string_view tag) {
    return reply.substr(comma + 1, tag.size()) == tag;
}

}  // namespace

RecorderReading ParseRecorderReply(std::string_view reply) {
    RecorderReading reading;
    if (reply.size() < kRecorderReplyMin || reply.size() > kRecorderReplyMax)
        return reading;
    const std::size_t p1 = reply.find(',');
    const std::size_t p2 = p1 == npos ? npos : reply.find(',', p1 + 1);
    const std::size_t p3 = p2 == npos ? npos : reply.find(',', p2 + 1);
    if (p3 == npos)
        return reading;
    // A tagged field that is no number is no reading: taking it as 0 would
    // record a value the meter never gave. The temperature needs its tag
    // as the pressure does, so that another unit is never taken for C.
    reading.pressureValid =
        TaggedAfter(reply, p1, "KPA") && ParseReading(reply.substr(0, p1), reading.pressure);
    reading.temperatureValid =
        TaggedAfter(reply, p3, "CEL") && ParseReading(reply.substr(p2 + 1, p3 - p2 - 1), reading.temperature);
    reading.readingValid = reading.pressureValid || reading.temperatureValid;
    return reading;
}

}  // namespace benchcal
