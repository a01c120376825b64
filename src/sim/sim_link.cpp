/*
 * Passes the program's bytes to an in-process instrument connection and queues the replies in an
 * inbox that reads drain. Connect opens a connection on the port last set, and each Send appends
 * the reply at once. So a read finds less than it asked for only when the instrument has nothing
 * more to say, and then it charges the time-out on the shared clock.
 */
#include "sim/sim_link.h"

#include <algorithm>

namespace benchcal::sim {

SimLink::SimLink(SimInstrument& instrument, Clock& clock) : instrument_(instrument), clock_(clock) {}

SimLink::~SimLink() = default;

bool SimLink::Connect() {
    // Reconnecting first drops the old connection and any unread replies.
    CloseConnection();
    connection_ = instrument_.Accept(port_);
    return connection_ != nullptr;
}

void SimLink::CloseConnection() {
    connection_.reset();
    inbox_.clear();
}

void SimLink::Flush() { inbox_.clear(); }

void SimLink::Send(std::string_view bytes) {
    if (IsOpen())
        inbox_ += connection_->Receive(bytes);
}

// Output stops at the first NUL; when there is none, find returns npos and substr takes the whole
// view.
void SimLink::Output(std::string_view bytes) { Send(bytes.substr(0, bytes.find('\0'))); }

void SimLink::OutputByte(int byte) {
    const char c = static_cast<char>(byte & 0xFF);
    Send(std::string_view(&c, 1));
}

std::string SimLink::Take(std::size_t count) {
    std::string taken = inbox_.substr(0, count);
    // Only what was taken is erased, which may be fewer than count when the inbox is short.
    inbox_.erase(0, taken.size());
    return taken;
}

std::string SimLink::Input(int nChar) {
    // nChar is clamped to 0–2048, and a request for 0 returns nothing without waiting.
    const auto wanted = static_cast<std::size_t>(std::clamp(nChar, 0, kInputLimit));
    if (wanted == 0 || !connection_)
        return {};
    // Everything the instrument will say has been said: waiting for more
    // only costs the time-out, unless the instrument closed the line.
    if (inbox_.size() < wanted && !connection_->Closed())
        clock_.Idle(timeoutMs_);
    return Take(wanted);
}

std::string SimLink::InputUntil(int nChar, int terminator) {
    const auto wanted = static_cast<std::size_t>(std::clamp(nChar, 0, kInputLimit));
    // A terminator outside 0–255, or one not found within the first nChar bytes, falls back to a
    // plain Input, which may wait out the time-out.
    if (terminator >= 0 && terminator <= 255 && connection_) {
        const auto end = inbox_.find(static_cast<char>(terminator));
        if (end != std::string::npos && end < wanted)
            return Take(end + 1);
    }
    return Input(nChar);
}

}  // namespace benchcal::sim
