#pragma once
// Module frames as they go out to the instrument: taken apart into
// address, group, command type and data, recorded in order by a link that
// sits in front of the real one and can drop chosen frames, as a module
// that misses a frame would.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/link.h"

namespace benchcal::testing {

struct SentCommand {
    int address = 0;
    int group = 0;
    int type = 0;
    std::string data;  // hexadecimal digits
};

// The last module frame (0x02, digits, 0x0D) in what was sent.
std::optional<SentCommand> ParseSentFrame(std::string_view sent);

class TapLink : public Link {
public:
    using Drop = std::function<bool(const SentCommand&)>;
    using Observe = std::function<void(const SentCommand&)>;

    explicit TapLink(Link& inner) : inner_(inner) {}

    void SetDrop(Drop drop) { drop_ = std::move(drop); }
    // Called with each module frame as it goes out.
    void SetObserver(Observe observe) { observe_ = std::move(observe); }
    const std::vector<SentCommand>& Sent() const { return sent_; }
    void ClearSent() { sent_.clear(); }
    // Addresses asked for a module name, one entry per module asked.
    std::vector<int> NameQueries() const;
    int Count(int address, int group, int type) const;

    void SetRemoteTCPServerIP(std::int32_t address) override { inner_.SetRemoteTCPServerIP(address); }
    void SetRemoteTCPPort(int port) override { inner_.SetRemoteTCPPort(port); }
    bool Connect() override { return inner_.Connect(); }
    void CloseConnection() override { inner_.CloseConnection(); }
    void Flush() override { inner_.Flush(); }
    void Output(std::string_view bytes) override;
    void OutputByte(int byte) override { inner_.OutputByte(byte); }
    std::string Input(int nChar) override { return inner_.Input(nChar); }
    std::string InputUntil(int nChar, int terminator) override { return inner_.InputUntil(nChar, terminator); }

private:
    Link& inner_;
    Drop drop_;
    Observe observe_;
    std::vector<SentCommand> sent_;
};

}  // namespace benchcal::testing
