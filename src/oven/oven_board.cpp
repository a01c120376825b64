/*
 * Wraps every board exchange so that its start time is stored and a busy flag is raised while it
 * lasts. Reads that may come back empty also go through a retry loop bounded by the session's
 * RetryCount. KeepAlive depends on both pieces of state: it does nothing while an exchange is
 * under way, or until 20 s of the session clock have passed since the last exchange began.
 */
#include "oven/oven_board.h"

#include "core/session.h"
#include "protocol/instrument.h"
#include "protocol/unit_data.h"

namespace benchcal {

namespace {

// Seconds without an exchange before KeepAlive sends its read.
constexpr double kKeepAliveIdleSeconds = 20;

// Strips spaces only, not tabs or line ends; empty or all-space text gives "". For example, "
// AB12 " has first 2 and last 5, so the four characters "AB12" are kept.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Marks an exchange under way for as long as it lasts.
class BusyScope {
public:
    // The flag is raised on construction and lowered in the destructor, so it also drops when the
    // exchange leaves by an exception; copying is deleted so only one scope resets it.
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

}  // namespace

OvenBoard::OvenBoard(Instrument& gc) : gc_(gc), lastExchange_(gc.session().clock.SecondsOfDay()) {}

template <typename Exchange>
auto OvenBoard::Noted(Exchange exchange) {
    BusyScope busy(busy_);
    // Stamped before the exchange runs, so the time is when it began, not when the reply came.
    lastExchange_ = gc_.session().clock.SecondsOfDay();
    return exchange();
}

template <typename Read>
std::optional<double> OvenBoard::Reading(Read read) {
    // Makes at least one attempt even when RetryCount is zero or negative; each attempt is a
    // separately noted exchange.
    const int attempts = std::max(1, gc_.session().RetryCount);
    for (int attempt = 0; attempt < attempts; ++attempt)
        if (const auto value = Noted(read))
            return value;
    return std::nullopt;
}

int OvenBoard::SetBoardOvenTemperature(double celsius) {
    return Noted([&] { return WriteOvenSetpoint(gc_, celsius); });
}

std::optional<double> OvenBoard::ReadBoardOvenTemperature() {
    return Reading([&] { return ReadOvenTemperature(gc_); });
}

std::optional<double> OvenBoard::ReadBoardOvenPower() {
    return Reading([&] { return ReadOvenBoardValue(gc_); });
}

std::optional<double> OvenBoard::ReadMainsVoltage() {
    // A single noted exchange without the retry loop, unlike the other numeric reads.
    return Noted([&] { return ReadUnitOvenValue(gc_); });
}

std::optional<bool> OvenBoard::ReadEModelFlag() {
    // The status bit is widened to a double so it shares Reading's retries; any nonzero value
    // counts as true.
    const auto bit = Reading([&]() -> std::optional<double> {
        const auto status = ReadUnitStatusBit(gc_);
        return status ? std::optional<double>(*status) : std::nullopt;
    });
    if (!bit)
        return std::nullopt;
    return *bit != 0;
}

std::string OvenBoard::ReadGcSerialNumber() {
    return Trim(Noted([&] { return ReadUnitText(gc_, unit_attr::kIdentityObject, unit_attr::kInstrumentSerial); }));
}

void OvenBoard::KeepAlive() {
    if (busy_)
        return;
    const double now = gc_.session().clock.SecondsOfDay();
    if (now - lastExchange_ < kKeepAliveIdleSeconds)
        return;
    // The reading is discarded; the exchange only refreshes lastExchange_ through Noted.
    Noted([&] { return ReadOvenTemperature(gc_); });
}

}  // namespace benchcal
