/*
 * Builds the in-process oven bench and the helpers its tests share. OvenBench loads the bench
 * description and puts a WireLog between the instrument and the simulated link, so every frame
 * sent is recorded. It then opens the instrument, points the session's meter port at the bench's
 * meter link, and opens the meter ports. Every failure along the way is reported as a test failure
 * rather than an exception. WireLog keeps module frames from whole writes and counts board frames
 * assembled byte by byte. DebugLogEntries counts labelled lines in the session's debug log.
 */
#include "oven_bench.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "protocol/board_frame.h"

namespace benchcal::testing {

namespace {

// The session sees the meter on COM 3, reached through the link name ttyOvenMeter. OvenBenchJson
// gives the same name to the bench's pressure meter.
constexpr int kMeterCom = 3;
constexpr char kMeterLink[] = "ttyOvenMeter";

}  // namespace

void WireLog::Output(std::string_view bytes) {
    // A write is kept as a module frame only if it starts with 0x02 and ends with 0x0D; those two
    // bytes are stripped. Every write is passed on unchanged either way.
    if (bytes.size() >= 2 && bytes.front() == '\x02' && bytes.back() == '\x0D')
        frames_.emplace_back(bytes.substr(1, bytes.size() - 2));
    BorrowedLink::Output(bytes);
}

void WireLog::OutputByte(int byte) {
    board_ += static_cast<char>(byte);
    // board_ gathers bytes until BoardFrameRemainder reports none left. The frame is counted only
    // if IsWholeBoardFrame accepts it, and then the buffer starts over.
    if (BoardFrameRemainder(board_) == 0) {
        boardFrames_ += IsWholeBoardFrame(board_);
        board_.clear();
    }
    BorrowedLink::OutputByte(byte);
}

int WireLog::Count(const std::string& groupAndType) const {
    int n = 0;
    for (const auto& f : frames_)
        n += f.size() >= 10 && f.substr(6, 4) == groupAndType;
    return n;
}

std::string OvenBenchJson(const std::string& ovenKeys, double meterNoise, const std::string& faults) {
    // ovenKeys follow the serial after a comma and may be empty. faults is placed inside the
    // faults object as given.
    return R"({"name": "oven bench", "seed": 11,
      "modules": [{"position": "oven", "kind": "Oven", "serial": "OV0001")" +
           (ovenKeys.empty() ? "" : ", " + ovenKeys) + R"(}],
      "instruments": {"pressureMeter": {"link": ")" + std::string(kMeterLink) + R"(", "noise": )" +
           std::to_string(meterNoise) + R"(}},
      "faults": {)" + faults + "}}";
}

OvenBench::OvenBench(const std::string& json) {
    std::vector<std::string> errors;
    bench = sim::VirtualBench::Load(json, clock, errors);
    if (!bench) {
        // A refused description fails the test, but setup continues on the default bench so the
        // members below are still built.
        ADD_FAILURE() << "bench description refused: " << (errors.empty() ? "" : errors.front());
        bench = sim::VirtualBench::Default(clock);
    }
    simLink = std::make_unique<sim::SimLink>(bench->Instrument(), clock);
    wire = std::make_unique<WireLog>(*simLink);
    gc = std::make_unique<Instrument>(session, *wire);
    if (!gc->OpenInstrument(false))
        ADD_FAILURE() << "the virtual bench did not accept the connection";
    session.ModulesMode = false;
    session.TMeterComPort = kMeterCom;
    session.ComDevices[kMeterCom] = kMeterLink;
    serial = std::make_unique<sim::SimSerialFactory>(*bench);
    ports = std::make_unique<MeterPorts>(*serial);
    std::string error;
    if (!ports->Open(session, error))
        ADD_FAILURE() << "oven meter port: " << error;
    session.CommOpen = true;
}

double OvenBench::Truth() {
    bench->GetBench().Update();
    // Update runs first so the observation is current. -999 stands in when the module reports no
    // heater temperature.
    return bench->GetBench().ModuleIn("oven")->Observe().heaterTemperature.value_or(-999);
}

int DebugLogEntries(const TestSession& t, const std::string& label) {
    std::ifstream in(t.folder.File("Debug.$$$"), std::ios::binary);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        n += line.rfind(label + "  ", 0) == 0;
    return n;
}

}  // namespace benchcal::testing
