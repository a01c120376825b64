#pragma once
// The instrument link in process: bytes go straight to the virtual bench's
// instrument and its replies come back on the same clock. A read that waits
// for more than has arrived costs the I/O time-out, as on the socket.
#include "core/clock.h"
#include "protocol/link.h"
#include "sim/instrument.h"

#include <memory>
#include <string>

namespace benchcal::sim {

class SimLink final : public Link {
public:
    static constexpr int kDefaultTimeoutMs = 500;
    static constexpr int kInputLimit = 2048;

    SimLink(SimInstrument& instrument, Clock& clock);
    ~SimLink() override;

    void SetRemoteTCPServerIP(std::int32_t address) override { address_ = address; }
    void SetRemoteTCPPort(int port) override { port_ = port; }
    bool Connect() override;
    void CloseConnection() override;
    void Flush() override;
    void Output(std::string_view bytes) override;
    void OutputByte(int byte) override;
    std::string Input(int nChar) override;
    std::string InputUntil(int nChar, int terminator) override;

    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    bool IsOpen() const { return connection_ && !connection_->Closed(); }
    std::int32_t Address() const { return address_; }

private:
    void Send(std::string_view bytes);
    std::string Take(std::size_t count);

    SimInstrument& instrument_;
    Clock& clock_;
    std::int32_t address_ = 0;
    int port_ = 0;
    int timeoutMs_ = kDefaultTimeoutMs;
    std::unique_ptr<InstrumentConnection> connection_;
    std::string inbox_;
};

}  // namespace benchcal::sim
