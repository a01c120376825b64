// The control's connection against a loopback peer: receive and send loops,
// time-outs, closing and reconnecting.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <thread>

#include "control_fixture.h"
#include "loopback_peer.h"

namespace benchcal::testing {
namespace {

using namespace std::chrono_literals;

// Every fixture control uses this timeout, and the elapsed-time checks measure against it.
constexpr std::int32_t kIoTimeoutMs = 100;
constexpr auto kIoTimeout = std::chrono::milliseconds(kIoTimeoutMs);
// Slack for a loaded machine; waits that should end "at once" stay below it.
constexpr auto kPromptly = 60ms;
constexpr auto kSlack = 400ms;

// Ports above 32767 are cast to a negative short, so 40536 becomes -25000 and the control keeps
// the 16 bits. Connect returns short 1 on success.
bool ConnectTo(Control& control, std::uint16_t port) {
    control.Put("RemoteTCPServerIP", Long(static_cast<std::int32_t>(LoopbackPeer::kLoopbackAddress)));
    control.Put("RemoteTCPPort", Short(static_cast<std::int16_t>(port)));
    return control.Call("Connect").number == 1;
}

class PortwireSocket : public ::testing::Test {
protected:
    // Timeout is put before connecting. peer is declared before control, so the control is
    // destroyed first.
    void SetUp() override {
        control.Put("Timeout", Long(kIoTimeoutMs));
        ASSERT_TRUE(ConnectTo(control, peer.Port()));
        ASSERT_TRUE(peer.Accept());
    }

    std::string InputUntil(std::int32_t count, std::int16_t terminator) {
        return control.Call("InputUntil", {Long(count), Short(terminator)}).text;
    }

    LoopbackPeer peer;
    Control control;
};

TEST_F(PortwireSocket, InputReturnsAShortReplyAfterTheTimeoutWithZeroBytesKept) {
    // The explicit length of 20 keeps the embedded zero bytes, which a plain literal would cut
    // off.
    const std::string reply("\x02" "23\0" "20021801A2xyz\0\x0D", 20);
    peer.Send(reply);
    std::string received;
    // Fewer than 255 bytes arrive, so Input returns only once the timeout has passed.
    const auto elapsed = Timed([&] { received = control.Input(255); });
    EXPECT_EQ(received, reply);
    EXPECT_GE(elapsed, kIoTimeout);
    EXPECT_LT(elapsed, kIoTimeout + kSlack);
}

TEST_F(PortwireSocket, InputReceivesAtMost2048Bytes) {
    std::string data;
    for (int index = 0; index < 3000; ++index) {
        data += static_cast<char>('a' + index % 26);
    }
    peer.Send(data);
    // 3000 bytes are sent: the first call returns 2048 and the second the remaining 952.
    EXPECT_EQ(control.Input(5000), data.substr(0, 2048));
    EXPECT_EQ(control.Input(5000), data.substr(2048));
}

TEST_F(PortwireSocket, InputOfZeroOrANegativeCountReadsNothingAtOnce) {
    peer.Send("abc");
    // INT_MIN checks the most negative count as well.
    for (const std::int32_t count : {0, -1, INT_MIN}) {
        SCOPED_TRACE(count);
        std::string received = "unset";
        EXPECT_LT(Timed([&] { received = control.Input(count); }), kPromptly);
        EXPECT_EQ(received, "");
    }
    // None of the empty reads consumed anything.
    EXPECT_EQ(control.Input(3), "abc");
}

TEST_F(PortwireSocket, InputUntilReturnsAtTheTerminatorAndLeavesTheRest) {
    // A long timeout shows that the call returns on the terminator, not on the timeout.
    control.Put("Timeout", Long(3000));
    peer.Send("\x02" "2320021801A2\x0D" "next");
    std::string received;
    EXPECT_LT(Timed([&] { received = InputUntil(255, 0x0D); }), kSlack);
    EXPECT_EQ(received, "\x02" "2320021801A2\x0D");
    EXPECT_EQ(control.Input(4), "next");
}

TEST_F(PortwireSocket, InputUntilWithoutItsTerminatorWaitsOutTheTimeout) {
    struct Case {
        std::int16_t terminator;
        const char* sent;
    };
    // 256 is no byte value: the call behaves like Input.
    for (const Case& c : {Case{0x0D, "\x02" "2320"}, Case{256, "ab\x0D"}}) {
        SCOPED_TRACE(c.terminator);
        peer.Send(c.sent);
        std::string received;
        const auto elapsed = Timed([&] { received = InputUntil(255, c.terminator); });
        EXPECT_EQ(received, c.sent);
        EXPECT_GE(elapsed, kIoTimeout);
        EXPECT_LT(elapsed, kIoTimeout + kSlack);
    }
}

TEST_F(PortwireSocket, OutputStopsAtAZeroCharacterAndOutputByteSendsTheLowByte) {
    control.Call("Output", {Text(std::string_view("AB\0CD", 5))});
    control.Call("OutputByte", {Short(0x1234)});
    control.Call("OutputByte", {Short(-1)});
    // Asks for 5 bytes but expects 4: Output stops before the zero, and 0x1234 and -1 send their
    // low bytes 0x34 and 0xFF.
    EXPECT_EQ(peer.Read(5, 100ms), "AB\x34\xFF");
}

TEST_F(PortwireSocket, InputByteTakesOneByteAndReportsWhetherOneCame) {
    peer.Send("\xFE");
    std::int16_t byte = -7;
    EXPECT_EQ(control.Call("InputByte", {ShortRef(&byte)}).number, 1);
    // The byte is stored unsigned, so 0xFE comes back as 254 rather than -2.
    EXPECT_EQ(byte, 254);
    const auto elapsed = Timed([&] { EXPECT_EQ(control.Call("InputByte", {ShortRef(&byte)}).number, 0); });
    // A read that got nothing leaves the target unchanged.
    EXPECT_EQ(byte, 254);
    EXPECT_GE(elapsed, kIoTimeout);
}

TEST_F(PortwireSocket, FlushDiscardsPendingInput) {
    peer.Send("stale");
    control.Call("Flush");
    peer.Send("fresh");
    EXPECT_EQ(control.Input(255), "fresh");
}

TEST_F(PortwireSocket, AssignedTimeoutChangesTheWaitButALoadedOneDoesNot) {
    // Get shows the loaded 3000, but the wait stays at the 100 ms that was put earlier.
    ASSERT_EQ(control.Load("_Version=1.0\nTimeout=3000\n"), PORTWIRE_OK);
    EXPECT_EQ(control.Get("Timeout"), 3000);
    EXPECT_LT(Timed([&] { control.Input(10); }), kIoTimeout + kSlack);

    control.Put("Timeout", Long(250));
    const auto elapsed = Timed([&] { control.Input(10); });
    EXPECT_GE(elapsed, 250ms);
    EXPECT_LT(elapsed, 250ms + kSlack);
}

TEST(PortwireNewControl, WaitsHalfASecondWhateverTimeoutWasLoaded) {
    LoopbackPeer peer;
    Control control;
    // A new control waits 500 ms; the loaded 20 ms has no effect on it.
    ASSERT_EQ(control.Load("_Version=1.0\nTimeout=20\n"), PORTWIRE_OK);
    ASSERT_TRUE(ConnectTo(control, peer.Port()));
    ASSERT_TRUE(peer.Accept());
    const auto elapsed = Timed([&] { control.Input(10); });
    EXPECT_GE(elapsed, 500ms);
    EXPECT_LT(elapsed, 500ms + kSlack);
}

TEST_F(PortwireSocket, ConnectWhileConnectedClosesTheOpenConnectionFirst) {
    ASSERT_TRUE(ConnectTo(control, peer.Port()));
    ASSERT_TRUE(peer.Accept());
    // The second Connect closes the first accepted connection, index 0; output then goes to index
    // 1.
    EXPECT_TRUE(peer.SeesClosed(0, 1000ms));
    control.Call("Output", {Text("x")});
    EXPECT_EQ(peer.Read(1, 1000ms, 1), "x");
}

TEST_F(PortwireSocket, AClosedConnectionDoesNothingUntilConnectedAgain) {
    control.Call("CloseConnection");
    EXPECT_TRUE(peer.SeesClosed(0, 1000ms));

    std::int16_t byte = 5;
    const auto elapsed = Timed([&] {
        control.Call("Output", {Text("lost")});
        control.Call("OutputByte", {Short(65)});
        control.Call("Flush");
        control.Call("CloseConnection");
        EXPECT_EQ(control.Input(255), "");
        EXPECT_EQ(InputUntil(255, 0x0D), "");
        EXPECT_EQ(control.Call("InputByte", {ShortRef(&byte)}).number, 0);
    });
    // With no connection, every call returns at once without waiting for the timeout.
    EXPECT_LT(elapsed, kPromptly);
    EXPECT_EQ(byte, 5);

    ASSERT_TRUE(ConnectTo(control, peer.Port()));
    ASSERT_TRUE(peer.Accept());
    control.Call("Output", {Text("again")});
    EXPECT_EQ(peer.Read(5, 1000ms), "again");
}

TEST_F(PortwireSocket, APeerThatClosesEndsInputAtOnce) {
    control.Put("Timeout", Long(3000));
    peer.Send("bye");
    // The peer sends and then closes in order; Input returns the data as soon as it sees the close
    // instead of waiting 3000 ms.
    peer.Close();
    std::string received;
    EXPECT_LT(Timed([&] { received = control.Input(255); }), kSlack);
    EXPECT_EQ(received, "bye");
}

TEST_F(PortwireSocket, SendingToAResetPeerFailsQuietly) {
    peer.Reset();
    // Reading the status clears it, as the connect test shows, so the later read reflects only
    // these sends.
    control.Call("SocketStatus");
    // Several sends, because after a reset the error may show only on a later send.
    for (int attempt = 0; attempt < 3; ++attempt) {
        control.Call("Output", {Text("x")});
    }
    const std::int32_t status = control.Call("SocketStatus").number;
    EXPECT_TRUE(status == EPIPE || status == ECONNRESET) << status;
}

TEST(PortwireConnect, AClosedPortGivesZeroAndAnErrorForThisThreadOnly) {
    Control control;
    control.Put("Timeout", Long(kIoTimeoutMs));
    EXPECT_FALSE(ConnectTo(control, LoopbackPeer::ClosedPort()));

    std::int32_t otherThread = -1;
    // The status is kept per thread: another thread reads 0, while this thread reads ECONNREFUSED
    // once and then 0.
    std::thread([&] { otherThread = control.Call("SocketStatus").number; }).join();
    EXPECT_EQ(otherThread, 0);
    EXPECT_EQ(control.Call("SocketStatus").number, ECONNREFUSED);
    EXPECT_EQ(control.Call("SocketStatus").number, 0);

    // After a failed connect, Input returns an empty string without waiting.
    EXPECT_LT(Timed([&] { EXPECT_EQ(control.Input(255), ""); }), kPromptly);
}

}  // namespace
}  // namespace benchcal::testing
