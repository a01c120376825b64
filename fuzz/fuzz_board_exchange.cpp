// The board exchanges against a peer whose answers come from the input
// (separated by 0xFF 0xFF): the first frame sent after each flush is
// answered by the next piece, read through the link's frame reading. Every
// exchange must end within its budgets, and a reply handed back must answer
// what was asked.
#include <cmath>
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
#include "protocol/board_frame.h"
#include "protocol/instrument.h"
#include "protocol/unit_data.h"

namespace {

constexpr int kTimeoutMs = 500;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

class StreamLink : public benchcal::Link {
public:
    StreamLink(benchcal::VirtualClock& clock, std::string_view input) : clock_(clock) {
        while (!input.empty()) {
            const auto split = input.find("\xFF\xFF");
            pieces_.emplace_back(input.substr(0, split));
            input = split == std::string_view::npos ? std::string_view() : input.substr(split + 2);
        }
    }
    void SetRemoteTCPServerIP(std::int32_t) override {}
    void SetRemoteTCPPort(int) override {}
    bool Connect() override { return true; }
    void CloseConnection() override {}
    void Flush() override {
        inbox_.clear();
        answered_ = false;
    }
    void Output(std::string_view) override { Answer(); }
    void OutputByte(int) override { Answer(); }
    // Takes what has arrived; waiting for more costs the time-out.
    std::string Input(int nChar) override {
        ++reads;
        const auto wanted = static_cast<std::size_t>(nChar < 0 ? 0 : nChar);
        if (inbox_.size() < wanted)
            clock_.Advance(kTimeoutMs);
        std::string taken = inbox_.substr(0, wanted);
        inbox_.erase(0, taken.size());
        return taken;
    }
    std::string InputUntil(int nChar, int) override { return Input(nChar); }
    int reads = 0;

private:
    void Answer() {
        if (answered_ || pieces_.empty())
            return;
        answered_ = true;
        inbox_ += pieces_.front();
        pieces_.pop_front();
    }
    benchcal::VirtualClock& clock_;
    std::deque<std::string> pieces_;
    std::string inbox_;
    bool answered_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "benchcal-fuzz-board-exchange";
        std::filesystem::create_directories(path);
        return path.string() + "/";
    }();
    benchcal::VirtualClock clock;
    benchcal::ScriptedOperator op;
    benchcal::Session session(clock, op, folder);
    session.CommOpen = true;
    session.RetryCount = 1 + data[0] % 5;
    StreamLink link(clock, std::string_view(reinterpret_cast<const char*>(data + 3), size - 3));
    benchcal::Instrument gc(session, link);

    // One exchange, bounded: each attempt is the pause before the read, at
    // most two reads (the header, then the rest) and the pause after.
    const std::string frame = data[1] % 2 == 0 ? benchcal::BuildReadFrame(data[2], data[1])
                                               : benchcal::BuildWriteFrame({data[2], data[1], 1, 0});
    std::string reply = "kept";
    const std::int64_t start = clock.ElapsedMs();
    const int result = gc.BoardTransaction(frame, reply);
    const int attempts = 2 * session.RetryCount - 1;
    Require(link.reads <= 2 * attempts);
    Require(clock.ElapsedMs() - start <= static_cast<std::int64_t>(attempts) * (150 + 2 * kTimeoutMs + 200));
    Require(result == 0 ? benchcal::AnswersBoardRequest(frame, reply) : reply == "kept");

    // The unit's readers on whatever answers are left.
    const benchcal::UnitIdentity id = benchcal::ReadUnitIdentity(gc);
    Require(id.totalRuns.find_first_not_of("-0123456789") == std::string::npos);
    Require(std::isfinite(id.pressureOffset));
    Require(std::isfinite(benchcal::ReadOvenTemperature(gc).value_or(0)));
    Require(std::isfinite(benchcal::ReadUnitOvenValue(gc).value_or(0)));
    const int status = benchcal::ReadUnitStatusBit(gc).value_or(0);
    Require(status == 0 || status == -1);
    const int written = benchcal::WriteOvenSetpoint(gc, 90);
    Require(written == 0 || written == -1);
    std::filesystem::remove(folder + "Debug.$$$");
    return 0;
}
