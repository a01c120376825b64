#pragma once
// A factory bench on the virtual clock: fake instruments on COM 5 to 8 (the
// relay box, the source, the pressure/temperature meter, the flow meter),
// opened through the port pool as the program opens them.
#include "bench/meter_ports.h"
#include "core/config.h"
#include "fake_serial.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

namespace benchcal::testing {

class BenchTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.UseFactoryMeters = true;
        s.ModulesMode = true;
        s.BaseComPort = 5;
        s.JwCorrectionIndex = 0;
        for (int com = 5; com <= 8; ++com)
            bench.Add(DefaultComDevice(com));
        // The relay box echoes what it was told, as a healthy box does.
        Relay().answer = [this](const std::string& line) {
            if (line.rfind("!002", 0) == 0)
                relayState = line.substr(4);
            return line == "?002" ? ">00" + relayState + "\r" : std::string();
        };
    }

    void Open() { ASSERT_TRUE(OpenMeterPorts(s, ports)); }

    FakeDevice& Relay() { return bench[DefaultComDevice(5)]; }
    FakeDevice& Source() { return bench[DefaultComDevice(6)]; }
    FakeDevice& Pcl() { return bench[DefaultComDevice(7)]; }
    FakeDevice& Flow() { return bench[DefaultComDevice(8)]; }

    TestSession t;
    Session& s = t.session;
    FakeBench bench{t.clock};
    MeterPorts ports{bench};
    std::string relayState = "00";
};

// A meter reply padded with blanks to at least `length` characters.
inline std::string Padded(std::string reply, std::size_t length = 30) {
    if (reply.size() < length)
        reply.append(length - reply.size(), ' ');
    return reply;
}

}  // namespace benchcal::testing
