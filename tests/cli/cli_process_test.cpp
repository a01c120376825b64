// The built benchcal-cli against a loopback instrument: the program loads
// the socket library from beside itself and speaks over a real socket.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "fake_module.h"
#include "frame_peer.h"
#include "support/test_session.h"

namespace benchcal {
namespace {

using testing::FakeModule;
using testing::FramePeer;

struct Outcome {
    int status = -1;
    std::string out;
};

// Runs the built program through the shell with stderr discarded and gathers stdout in 256-byte
// fgets chunks. The status stays -1 if popen fails or the child does not exit normally, for
// example when a signal ends it.
Outcome RunProgram(const std::string& arguments) {
    const std::string command = std::string(BENCHCAL_CLI_PATH) + " " + arguments + " 2>/dev/null";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return outcome;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        outcome.out += buffer.data();
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

class CliProcessTest : public ::testing::Test {
protected:
    // Every run is pointed at the fixture's folder and at the loopback peer's port. --time-scale
    // 100 shortens the program's waits, since RealClock divides each wait by the scale.
    std::string Arguments(const std::string& command) const {
        return "--folder " + folder.Path() + " --instrument 127.0.0.1:" + std::to_string(peer.Port()) +
               " --time-scale 100 " + command;
    }

    testing::TempFolder folder;
    FakeModule module;
    // Frames whose first byte is 0x21 get the fixed handshake reply, and every other frame goes to
    // the fake module, so one peer serves both the handshake and the transactions.
    FramePeer peer{[this](const std::string& frame) -> FramePeer::Answer {
        if (frame.front() == 0x21)  // the bypass handshake
            return {std::string("\x21\x00\x04\x78\x5B\x00\x06\x00\xD9", 9)};
        return {module.Answer(frame)};
    }};
};

TEST_F(CliProcessTest, OpensAndTransactsOverTheSocketLibrary) {
    module.Set(0x18, 0x07, "008DDB");
    EXPECT_EQ(RunProgram(Arguments("open")).status, 0);
    // This is a separate process from the open run, so it makes its own connection and handshake;
    // the ~ck field is filled in before the frame is sent.
    const Outcome tx = RunProgram(Arguments("tx --format 12 '~23~20~02~18~07~ck'"));
    EXPECT_EQ(tx.status, 0);
    EXPECT_EQ(tx.out, "90\n");
}

TEST_F(CliProcessTest, RefusedConnectionExitsWithTwo) {
    // Nothing listens on loopback port 1, so the connection is refused; the exit code is 2 and
    // nothing reaches stdout.
    const Outcome outcome =
        RunProgram("--folder " + folder.Path() + " --instrument 127.0.0.1:1 open");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
}

}  // namespace
}  // namespace benchcal
