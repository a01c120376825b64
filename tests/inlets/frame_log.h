#pragma once
// A log of what a command set sends: each action's title, result and
// virtual time, then its frames as the digits on the wire, compared with a
// list kept beside the tests, so that rows may be rewritten but the bytes
// on the wire may not change.
#include <cstdint>
#include <string>
#include <vector>

#include "fake_peer.h"

namespace benchcal::testing {

class FrameLog {
public:
    explicit FrameLog(PeerSession& session) : s_(session) {}

    // Runs action and logs its title, result, virtual time and frames.
    template <typename Action>
    void Case(const std::string& title, Action action) {
        const std::size_t sentBefore = s_.link.Sent().size();
        const auto startMs = s_.clock.ElapsedMs();
        const int status = action();
        Log(title, status, s_.clock.ElapsedMs() - startMs, sentBefore);
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    void Log(const std::string& title, int status, std::int64_t elapsedMs, std::size_t sentBefore);

    PeerSession& s_;
    std::vector<std::string> lines_;
};

// Fails at the first line that differs from the kept file, and then writes
// every logged line to actualName in the working folder.
void ExpectKeptLines(const std::string& keptPath, const std::vector<std::string>& lines,
                     const std::string& actualName);

}  // namespace benchcal::testing
