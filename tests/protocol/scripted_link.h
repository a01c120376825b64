#pragma once
// A Link in process for protocol tests: it records what is sent and hands
// out replies from a script, then from an optional responder, one reply per
// read. A read that gets no complete reply lasts the I/O time-out on the
// virtual clock, as a silent instrument would.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "protocol/link.h"

namespace benchcal::testing {

class ScriptedLink : public Link {
public:
    static constexpr int kIoTimeoutMs = 500;

    explicit ScriptedLink(VirtualClock& clock) : clock_(clock) {}

    // The next reads, in order: bytes, or "" for silence.
    ScriptedLink& Reply(std::string bytes);
    ScriptedLink& Silence(int times = 1);
    // Answers the bytes sent since the last read once the script is used up.
    ScriptedLink& Respond(std::function<std::string(const std::string& sent)> responder);
    // The next n Output/OutputByte calls throw, as a failing socket would.
    ScriptedLink& FailSends(int n);
    // Connect answers in order; afterwards every Connect succeeds.
    ScriptedLink& ConnectResults(std::vector<bool> results);

    void SetRemoteTCPServerIP(std::int32_t address) override { address_ = address; }
    void SetRemoteTCPPort(int port) override { port_ = port; }
    bool Connect() override;
    void CloseConnection() override;
    void Flush() override { ++flushes_; }
    void Output(std::string_view bytes) override;
    void OutputByte(int byte) override;
    std::string Input(int nChar) override;
    std::string InputUntil(int nChar, int terminator) override;
    std::string InputFrame(int nChar, FrameRemainder remainder) override;

    // Every frame handed to Output, and every byte run sent with OutputByte
    // between two reads, in order.
    const std::vector<std::string>& Sent() const { return sent_; }
    int Reads() const { return reads_; }
    int Connects() const { return connects_; }
    int Closes() const { return closes_; }
    int Flushes() const { return flushes_; }
    std::int32_t Address() const { return address_; }
    int Port() const { return port_; }
    // Virtual time (ms since the clock was made) of each Connect.
    const std::vector<std::int64_t>& ConnectTimes() const { return connectTimes_; }

private:
    std::string NextReply();
    void CheckSendFailure();

    VirtualClock& clock_;
    std::deque<std::string> script_;
    std::function<std::string(const std::string&)> responder_;
    std::deque<bool> connectResults_;
    std::vector<std::string> sent_;
    std::string pendingBytes_;   // OutputByte run not yet closed by a read
    std::string sentSinceRead_;
    int failSends_ = 0;
    int reads_ = 0;
    int connects_ = 0;
    int closes_ = 0;
    int flushes_ = 0;
    std::int32_t address_ = 0;
    int port_ = 0;
    std::vector<std::int64_t> connectTimes_;
};

}  // namespace benchcal::testing
