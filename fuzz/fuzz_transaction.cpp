// The whole module transaction against a peer whose replies come from the
// input (separated by 0xFF 0xFF): it must end within its budgets, whatever
// arrives, and never touch the caller's values on failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "protocol/command_template.h"
#include "protocol/instrument.h"

namespace {

// Virtual milliseconds that one waiting read costs; the time budget below multiplies it by the
// number of attempts.
constexpr int kTimeoutMs = 500;

// Hands the input's pieces back as replies, one per read and in order, and discards everything
// sent; `reads` counts every read, including those made after the pieces run out.
class ReplayLink : public benchcal::Link {
public:
    // Splits on the two bytes 0xFF 0xFF; the last piece has no separator, so `npos` takes the
    // rest. For example "ab", 0xFF 0xFF, "cd" gives the replies "ab" and "cd".
    ReplayLink(benchcal::VirtualClock& clock, std::string_view input) : clock_(clock) {
        while (!input.empty()) {
            const auto split = input.find("\xFF\xFF");
            replies_.emplace_back(input.substr(0, split));
            input = split == std::string_view::npos ? std::string_view() : input.substr(split + 2);
        }
    }
    void SetRemoteTCPServerIP(std::int32_t) override {}
    void SetRemoteTCPPort(int) override {}
    bool Connect() override { return true; }
    void CloseConnection() override {}
    void Flush() override {}
    void Output(std::string_view) override {}
    void OutputByte(int) override {}
    // Always charges the full time-out, whether or not a reply is left.
    std::string Input(int nChar) override {
        clock_.Advance(kTimeoutMs);
        return Next(nChar);
    }
    // A reply holding the terminator is cut just after it and costs no time; one without it is
    // returned whole and costs the time-out. Bytes after the terminator are lost, not kept for the
    // next read.
    std::string InputUntil(int nChar, int terminator) override {
        std::string reply = Next(nChar);
        const auto end = reply.find(static_cast<char>(terminator));
        if (end == std::string::npos) {
            clock_.Advance(kTimeoutMs);
            return reply;
        }
        return reply.substr(0, end + 1);
    }
    int reads = 0;

private:
    // Each call uses up one whole piece even when `nChar` is shorter, and the excess is dropped; a
    // negative `nChar` converts to a huge size, so the whole piece is taken.
    std::string Next(int nChar) {
        ++reads;
        if (replies_.empty())
            return {};
        std::string reply = replies_.front().substr(0, static_cast<std::size_t>(nChar));
        replies_.pop_front();
        return reply;
    }
    benchcal::VirtualClock& clock_;
    std::deque<std::string> replies_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the settings, so an empty input is skipped.
    if (size == 0)
        return 0;
    // Created once per process and shared by every run.
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "benchcal-fuzz-transaction";
        std::filesystem::create_directories(path);
        return path.string() + "/";
    }();
    benchcal::VirtualClock clock;
    benchcal::ScriptedOperator op;
    benchcal::Session session(clock, op, folder);
    session.CommOpen = true;
    // Both settings come from the first byte: 20 gives `RetryCount` 1 + 20 % 7 = 7 and
    // `ReplyFormat` 20 / 7 % 32 = 2.
    session.RetryCount = 1 + data[0] % 7;
    session.ReplyFormat = data[0] / 7 % 32;
    ReplayLink link(clock, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    benchcal::Instrument gc(session, link);

    std::string command = benchcal::ApplySide("~23~20~02~18~07~ck");
    // Sentinels that a failed transaction must leave untouched.
    std::string payload = "kept";
    float value = -1;
    const int result = gc.TCP_IP_Tx_Rx(command, payload, value);
    // The most reads allowed: `RetryCount` 3 allows 5.
    const int budgets = 2 * session.RetryCount - 1;
    if (link.reads > budgets || (result != 0 && (payload != "kept" || value != -1)))
        std::abort();
    // Each attempt lasts at most the time-out plus the pause after it.
    if (clock.ElapsedMs() > static_cast<std::int64_t>(budgets) * (kTimeoutMs + 200))
        std::abort();
    // Deletes the Debug.$$$ file from the shared folder so that it does not carry over into the
    // next run.
    std::filesystem::remove(folder + "Debug.$$$");
    return 0;
}
