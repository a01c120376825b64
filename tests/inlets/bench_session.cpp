/*
 * Builds the in-process bench that a test talks to. It loads a virtual bench from a description,
 * or the built-in one when the description is empty, and runs a simulated link on the bench's
 * instrument and clock. A recording TapLink sits over that link, and an Instrument is opened
 * through the tap. A refused description or refused connection adds a gtest failure but does not
 * abort; a refused description falls back to the built-in bench, so the later steps still have an
 * instrument. UseJigPorts adds the serial side on request.
 */
#include "bench_session.h"

#include <gtest/gtest.h>

#include "support/bench_ports.h"

namespace benchcal::testing {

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

void BenchSession::UseJigPorts(bool open) {
    UseBenchComPorts(session);
    serial = std::make_unique<sim::SimSerialFactory>(*bench);
    ports = std::make_unique<MeterPorts>(*serial);
    std::string error;
    if (open && !ports->Open(session, error))
        ADD_FAILURE() << "bench ports: " << error;
}

std::string BenchWith(const std::vector<Placed>& modules, const std::string& more) {
    std::string json = R"({"name": "test bench", "modules": [)";
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const Placed& m = modules[i];
        json += (i > 0 ? ", " : "") + std::string(R"({"position": ")") + m.position + R"(", "kind": ")" + m.kind +
                R"(", "serial": ")" + m.serial + R"("})";
    }
    return json + "]" + (more.empty() ? "" : ", " + more) + "}";
}

}  // namespace benchcal::testing
