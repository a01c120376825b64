#pragma once
// The oven as the GC's main board gives it in board frames: the oven
// set-point, temperature and power, and the unit's serial number, mains
// voltage and model. Every exchange is noted, so that the keep-alive
// follows the last real exchange and never starts one while another waits
// for its reply.
#include <optional>
#include <string>

namespace benchcal {

class Instrument;

class OvenBoard {
public:
    explicit OvenBoard(Instrument& gc);

    // 0 when the board acknowledged the set-point, else -1.
    int SetBoardOvenTemperature(double celsius);
    // A reply that arrives but is not the reading is asked again within
    // RetryCount reads; nothing when none came.
    std::optional<double> ReadBoardOvenTemperature();
    std::optional<double> ReadBoardOvenPower();  // percent
    std::optional<double> ReadMainsVoltage();
    std::optional<bool> ReadEModelFlag();
    // Trimmed; "" when the unit does not answer.
    std::string ReadGcSerialNumber();

    // Every 30 s from the window's timer: one temperature read when no
    // exchange has been made for 20 s and none is under way.
    void KeepAlive();
    // Seconds of the day the last exchange began; a day's turn counts as recent.
    double LastExchange() const { return lastExchange_; }

private:
    // Runs one exchange, noting it.
    template <typename Exchange>
    auto Noted(Exchange exchange);
    template <typename Read>
    std::optional<double> Reading(Read read);

    Instrument& gc_;
    double lastExchange_;
    bool busy_ = false;
};

}  // namespace benchcal
