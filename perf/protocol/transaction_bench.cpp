// One module transaction against a loopback instrument that answers at
// once, measured beside the raw socket round trip of the same frames and
// set against the original timing (200 ms plus the receive time-out, which
// is computed here, not slept). Target: within 2x raw + 1 ms.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "frame_peer.h"
#include "portwire_link.h"
#include "protocol/instrument.h"
#include "protocol/module_frame.h"

namespace {

using benchcal::testing::FramePeer;

// Sent by both benchmarks; the raw one wraps it with `WireFrame` itself.
constexpr const char* kCommand = "~23~20~02~18~07~9C";
// Used only to compute the "original timing" line: 200 + 500 = 700 ms, that is, 700 000 µs.
// Nothing sleeps.
constexpr double kOriginalPauseMs = 200;
constexpr double kOriginalReceiveTimeoutMs = 500;
// These names both register the benchmarks and look up their times in the reporter, so the two
// uses must match.
constexpr const char* kRawName = "RawSocketRoundTrip";
constexpr const char* kTransactionName = "ModuleTransaction";

// The heater's actual value, 90 degrees, for every frame.
FramePeer::Answer HeaterReply(const std::string&) {
    // The same answer for any frame; `FillChecksum` replaces the trailing ~ck.
    return {benchcal::WireFrame(benchcal::FillChecksum("~23~20~05~18~07~00~8D~DB~ck"))};
}

// Returns -1 when the socket or the connection cannot be made.
int ConnectRaw(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

void RawSocketRoundTrip(benchmark::State& state) {
    FramePeer peer(HeaterReply);
    const int fd = ConnectRaw(peer.Port());
    if (fd < 0) {
        state.SkipWithError("cannot connect to the loopback instrument");
        return;
    }
    const std::string frame = benchcal::WireFrame(kCommand);
    char buffer[256];
    for (auto _ : state) {
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        std::string reply;
        // Receives until the data ends with the frame-end byte; an error or a closed connection
        // ends the loop with whatever has arrived.
        while (reply.empty() || reply.back() != benchcal::kFrameEnd) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            reply.append(buffer, static_cast<std::size_t>(n));
        }
        benchmark::DoNotOptimize(reply);
    }
    ::close(fd);
}

void ModuleTransaction(benchmark::State& state) {
    FramePeer peer(HeaterReply);
    std::string error;
    // The real link, loaded from the Portwire library; the benchmark is skipped when loading
    // fails.
    auto link = benchcal::PortwireLink::Load(error, PORTWIRE_LIBRARY_PATH);
    if (!link) {
        state.SkipWithError(error.c_str());
        return;
    }
    benchcal::RealClock clock;
    benchcal::ScriptedOperator op;
    benchcal::Session session(clock, op, "/tmp/");
    session.InstrumentAddress = "127.0.0.1";
    session.InstrumentPort = std::to_string(peer.Port());
    session.ReplyFormat = 12;
    benchcal::Instrument gc(session, *link);
    // The benchmark needs an open session; `OpenInstrument` decides `CommOpen`.
    session.CommOpen = gc.OpenInstrument(false);
    if (!session.CommOpen) {
        state.SkipWithError("cannot open the session");
        return;
    }
    for (auto _ : state) {
        std::string command = kCommand;
        std::string payload;
        if (gc.TCP_IP_Tx_Rx(command, payload) != 0) {
            // A failed transaction marks the run as an error, so the reporter leaves it out and
            // prints no ratios.
            state.SkipWithError("the transaction failed");
            return;
        }
        benchmark::DoNotOptimize(payload);
    }
}

// Each benchmark runs for at least one second.
BENCHMARK(RawSocketRoundTrip)->Name(kRawName)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(ModuleTransaction)->Name(kTransactionName)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The console report, then the two ratios from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // OO_None turns off colour in the console output.
    RatioReporter() : ConsoleReporter(OO_None) {}

    // Stores each successful run's adjusted real time per iteration, converted to microseconds and
    // keyed by the name given with `Name`, before the console prints the runs.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred)
                microseconds_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * ToMicroseconds(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints the ratios only when both runs succeeded. With raw at 40 µs the target is 2 × 40 +
    // 1000 = 1080 µs; a 350 µs transaction gives an original / transaction ratio of 700 000 / 350
    // = 2000.
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (microseconds_.count(kRawName) == 0 || microseconds_.count(kTransactionName) == 0)
            return;
        const double raw = microseconds_[kRawName];
        const double transaction = microseconds_[kTransactionName];
        const double original = (kOriginalPauseMs + kOriginalReceiveTimeoutMs) * 1000;
        const double target = 2 * raw + 1000;
        char text[512];
        std::snprintf(text, sizeof text,
                      "\nraw round trip          %10.1f us\n"
                      "module transaction      %10.1f us  (target 2 x raw + 1 ms = %.1f us: %s)\n"
                      "original timing         %10.1f us  (200 ms + receive time-out, computed)\n"
                      "transaction / raw       %10.2f\n"
                      "original / transaction  %10.0f\n",
                      raw, transaction, target, transaction <= target ? "met" : "MISSED", original,
                      transaction / raw, original / transaction);
        GetOutputStream() << text << std::flush;
    }

private:
    // Converts a time unit to microseconds, with 1 for a unit it does not list.
    static double ToMicroseconds(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-3;
        case benchmark::kMicrosecond: return 1;
        case benchmark::kMillisecond: return 1e3;
        case benchmark::kSecond: return 1e6;
        }
        return 1;
    }

    std::map<std::string, double> microseconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Passing the reporter prints the ratios after the usual console table.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
