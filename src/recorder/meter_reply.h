#pragma once
// The recorder's reading of one "VAL?" reply: the pressure from the upper
// section, the temperature from the lower one, each only when tagged with
// its unit.
#include <cstddef>
#include <string_view>

namespace benchcal {

// Replies shorter or longer than this are not a reading.
inline constexpr std::size_t kRecorderReplyMin = 30;
inline constexpr std::size_t kRecorderReplyMax = 40;

struct RecorderReading {
    bool readingValid = false;  // at least one good value
    bool temperatureValid = false;
    bool pressureValid = false;
    double temperature = 0;  // degrees C
    double pressure = 0;     // kPa
};

RecorderReading ParseRecorderReply(std::string_view reply);

}  // namespace benchcal
