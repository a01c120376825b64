#pragma once
// An instrument in process for the module-family tests: plug-in modules at
// their frame addresses, each a FakeModule that stores what is written for
// the paired read, plus calibration-table blocks kept per block number. A
// silent address (nothing plugged) costs the transaction's retries, as on
// the wire.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/clock.h"
#include "fake_module.h"
#include "protocol/instrument.h"
#include "scripted_link.h"
#include "sent_frames.h"
#include "support/test_session.h"

namespace benchcal::testing {

class FakePeer {
public:
    // A module that answers its name read (group 10, type 01) and serial read.
    FakeModule& Plug(int address, const std::string& name = "MODULE", const std::string& serial = "");
    FakeModule* At(int address);
    void Unplug(int address) { modules_.erase(address); }

    // Table blocks: writes of tableWrite store their data by block number,
    // reads of tableRead (group, type) answer with it.
    void TablePair(int group, int tableRead, int tableWrite);
    // The block (0 to 15) whose transfers stay silent at address.
    void FailBlock(int address, int block) { failedBlocks_.insert({address, block}); }

    std::string Answer(const std::string& sent);
    const std::vector<SentCommand>& Sent() const { return sent_; }
    // Addresses asked for a module name, in order.
    std::vector<int> NameQueries() const;
    void ClearSent() { sent_.clear(); }

private:
    std::map<int, std::unique_ptr<FakeModule>> modules_;
    std::map<std::pair<int, int>, int> tableReads_;   // (group, read type) -> write type
    std::map<std::pair<int, int>, int> tableWrites_;  // (group, write type) -> read type
    std::map<std::tuple<int, int, int, int>, std::string> blocks_;  // address, group, read type, block
    std::set<std::pair<int, int>> failedBlocks_;
    std::vector<SentCommand> sent_;
};

// A session talking to a FakePeer over a ScriptedLink on the virtual clock.
struct PeerSession : TestSession {
    PeerSession() : link(clock), gc(session, link) {
        link.Respond([this](const std::string& sent) { return peer.Answer(sent); });
        session.CommOpen = true;
    }
    FakePeer peer;
    ScriptedLink link;
    Instrument gc;
};

}  // namespace benchcal::testing
