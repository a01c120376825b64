#include "bench_session.h"

#include <gtest/gtest.h>

#include "protocol/hex.h"
#include "protocol/module_frame.h"

namespace benchcal::testing {

void TapLink::Output(std::string_view bytes) {
    const std::string sent(bytes);
    const auto start = sent.find(kFrameStart);
    const auto end = sent.find(kFrameEnd, start == std::string::npos ? 0 : start);
    if (start != std::string::npos && end != std::string::npos && end - start >= 13) {
        const std::string digits = sent.substr(start + 1, end - start - 1);
        const auto byte = [&](std::size_t i) { return ParseHexByte(digits.substr(i * 2, 2)).value_or(-1); };
        SentCommand command{byte(1), byte(3), byte(4), digits.substr(10, digits.size() - 12)};
        sent_.push_back(command);
        if (observe_)
            observe_(command);
        if (drop_ && drop_(command))
            return;
    }
    inner_.Output(bytes);
}

std::vector<int> TapLink::NameQueries() const {
    std::vector<int> addresses;
    for (const SentCommand& command : sent_)
        if (command.group == 0x10 && command.type == 0x01 &&
            (addresses.empty() || addresses.back() != command.address))
            addresses.push_back(command.address);
    return addresses;
}

int TapLink::Count(int address, int group, int type) const {
    int count = 0;
    for (const SentCommand& command : sent_)
        count += command.address == address && command.group == group && command.type == type ? 1 : 0;
    return count;
}

BenchSession::BenchSession(const std::string& json) {
    std::vector<std::string> errors;
    bench = json.empty() ? sim::VirtualBench::Default(clock) : sim::VirtualBench::Load(json, clock, errors);
    if (!bench) {
        ADD_FAILURE() << "bench description refused: " << (errors.empty() ? "" : errors.front());
        bench = sim::VirtualBench::Default(clock);
    }
    simLink = std::make_unique<sim::SimLink>(bench->Instrument(), clock);
    link = std::make_unique<TapLink>(*simLink);
    gc = std::make_unique<Instrument>(session, *link);
    if (!gc->OpenInstrument(false))
        ADD_FAILURE() << "the virtual bench did not accept the connection";
    session.CommOpen = true;
}

std::string BenchWith(const std::vector<Placed>& modules) {
    std::string json = R"({"name": "test bench", "modules": [)";
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const Placed& m = modules[i];
        json += (i > 0 ? ", " : "") + std::string(R"({"position": ")") + m.position + R"(", "kind": ")" + m.kind +
                R"(", "serial": ")" + m.serial + R"("})";
    }
    return json + "]}";
}

}  // namespace benchcal::testing
