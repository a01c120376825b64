#pragma once
// A session on the virtual bench in process: the bench's instrument behind
// a link that records every module frame on its way and can drop chosen
// ones, as a module that misses a frame would.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_peer.h"
#include "protocol/instrument.h"
#include "sim/sim_link.h"
#include "sim/virtual_bench.h"
#include "support/test_session.h"

namespace benchcal::testing {

class TapLink : public Link {
public:
    using Drop = std::function<bool(const SentCommand&)>;
    using Observe = std::function<void(const SentCommand&)>;

    explicit TapLink(Link& inner) : inner_(inner) {}

    void SetDrop(Drop drop) { drop_ = std::move(drop); }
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

struct BenchSession : TestSession {
    // A bench from a description; the built-in one when json is empty.
    explicit BenchSession(const std::string& json = "");

    std::unique_ptr<sim::VirtualBench> bench;
    std::unique_ptr<sim::SimLink> simLink;
    std::unique_ptr<TapLink> link;
    std::unique_ptr<Instrument> gc;
};

// A bench description with modules at positions: {"front inlet", "PTV", "712301234"}.
struct Placed {
    std::string position;
    std::string kind;
    std::string serial;
};
std::string BenchWith(const std::vector<Placed>& modules);

}  // namespace benchcal::testing
