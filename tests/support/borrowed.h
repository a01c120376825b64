#pragma once
// The command-line runner wants to own its clock and link; these lend it
// the test's own, so the runner works on the test's time and instrument.
#include "core/clock.h"
#include "protocol/link.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace benchcal::testing {

class BorrowedClock : public Clock {
public:
    explicit BorrowedClock(Clock& to) : to_(to) {}
    double SecondsOfDay() const override { return to_.SecondsOfDay(); }
    void Idle(int ms) override { to_.Idle(ms); }
    void ProcessEvents() override { to_.ProcessEvents(); }
    std::unique_ptr<Timer> StartTimer(int intervalMs, std::function<void()> onTick) override {
        return to_.StartTimer(intervalMs, std::move(onTick));
    }
    void RunOutsideTimers(std::function<void()> what) override { to_.RunOutsideTimers(std::move(what)); }
    int RealMs(int ms) const override { return to_.RealMs(ms); }

protected:
    // The lender's timers run the callbacks and defer for it.
    void RunDeferred(std::function<void()> what) override { what(); }

private:
    Clock& to_;
};

class BorrowedLink : public Link {
public:
    explicit BorrowedLink(Link& to) : to_(to) {}
    void SetRemoteTCPServerIP(std::int32_t address) override { to_.SetRemoteTCPServerIP(address); }
    void SetRemoteTCPPort(int port) override { to_.SetRemoteTCPPort(port); }
    void SetRealTimeout(int milliseconds) override { to_.SetRealTimeout(milliseconds); }
    bool Connect() override { return to_.Connect(); }
    void CloseConnection() override { to_.CloseConnection(); }
    void Flush() override { to_.Flush(); }
    void Output(std::string_view bytes) override { to_.Output(bytes); }
    void OutputByte(int byte) override { to_.OutputByte(byte); }
    std::string Input(int nChar) override { return to_.Input(nChar); }
    std::string InputUntil(int nChar, int terminator) override { return to_.InputUntil(nChar, terminator); }
    std::string InputFrame(int nChar, FrameRemainder remainder) override { return to_.InputFrame(nChar, remainder); }

private:
    Link& to_;
};

}  // namespace benchcal::testing
