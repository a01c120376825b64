// Payload digits under every reply format, and the encodings behind them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/encoding.h"
#include "protocol/hex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int format = data[0] % 32;
    const std::string digits(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string payload = benchcal::DecodePayload(format, digits);
    if (!std::isfinite(benchcal::PayloadValue(payload)))
        std::abort();
    benchcal::HexToText(digits);
    benchcal::HexToSingle(digits);
    benchcal::HexReading(digits);
    benchcal::LongHexReading(digits);
    benchcal::SingleToHex(digits);
    // Text written as digits reads back unchanged.
    if (benchcal::HexToText(benchcal::TextToHex(digits)) != digits)
        std::abort();
    return 0;
}
