// The protocol over a real socket: the built socket library on one side, a
// loopback instrument on the other, pauses on the virtual clock.
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <thread>

#include "fake_module.h"
#include "frame_peer.h"
#include "portwire_link.h"
#include "protocol/board_frame.h"
#include "protocol/instrument.h"
#include "support/borrowed.h"
#include "support/test_session.h"

namespace benchcal {
namespace {

using testing::BorrowedLink;
using testing::FakeModule;
using testing::FramePeer;

// Short receive time-out: silent attempts cost little real time.
constexpr int kTestTimeoutMs = 60;

// Each int is cut to one char, so values above 127 become raw bytes.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The library path comes from the build, and error explains a failed load.
        link = PortwireLink::Load(error, PORTWIRE_LIBRARY_PATH);
        ASSERT_NE(link, nullptr) << error;
        // A short receive time-out keeps the silent retries cheap in real time.
        link->SetTimeout(kTestTimeoutMs);
        gc = std::make_unique<Instrument>(t.session, *link);
        t.session.InstrumentAddress = "127.0.0.1";
    }

    void Start(FramePeer::Responder responder) {
        peer = std::make_unique<FramePeer>(std::move(responder));
        // The peer's port is known only once it listens, so Start must come before any open.
        t.session.InstrumentPort = std::to_string(peer->Port());
    }

    bool OpenWithoutHandshake() {
        // false skips the handshake, and the session records whether the channel is open.
        t.session.CommOpen = gc->OpenInstrument(false);
        return t.session.CommOpen;
    }

    int Transact(std::string command, std::string& payload) {
        return gc->TCP_IP_Tx_Rx(command, payload);
    }

    // Members are destroyed in reverse order, so gc goes before the link and the session it refers
    // to.
    testing::TestSession t;
    std::unique_ptr<PortwireLink> link;
    std::unique_ptr<Instrument> gc;
    std::unique_ptr<FramePeer> peer;
    FakeModule module;
};

TEST_F(LoopbackTest, ModuleFramesTravelByteForByte) {
    module.Set(0x18, 0x01, "008DDB");
    Start([this](const std::string& frame) { return FramePeer::Answer{module.Answer(frame)}; });
    ASSERT_TRUE(OpenWithoutHandshake());
    // Format 12 reads centikelvin: 0x008DDB = 36315, and 36315 − 27315 = 9000 gives "90".
    t.session.ReplyFormat = 12;
    std::string payload;
    EXPECT_EQ(Transact("~23~22~02~18~01~ck", payload), 0);
    EXPECT_EQ(payload, "90");
    // The stale FF is recomputed to A2 before sending, as the second recorded frame shows.
    EXPECT_EQ(Transact("~23~20~02~18~01~FF", payload), 0);
    EXPECT_EQ(peer->Frames(), (std::vector<std::string>{"\x02" "2322021801A0\r", "\x02" "2320021801A2\r"}));
}

TEST_F(LoopbackTest, BoardReadTravelsByteForByte) {
    // In the answer, 134 and 112 repeat the address of the read, and 12 is the length of the text
    // that follows.
    const std::string answer = BoardFrame(Bytes({0x45, 1, 134, 112, 12}) + "712001234   ");
    Start([&](const std::string&) { return FramePeer::Answer{answer}; });
    ASSERT_TRUE(OpenWithoutHandshake());
    std::string reply;
    ASSERT_EQ(gc->BoardTransaction(BuildReadFrame(134, 112), reply), 0);
    EXPECT_EQ(ParseBoardReply(reply), "712001234   ");
    ASSERT_EQ(peer->Frames().size(), 1u);
    // The checksum is the 16-bit sum of the payload bytes, high byte first: 0x45 + 0x01 + 0x86 +
    // 0x70 = 0x013C. The three header bytes are not summed.
    EXPECT_EQ(HexBytes(peer->Frames()[0]), "21 00 04 45 01 86 70 01 3C");
}

TEST_F(LoopbackTest, BoardReadEndsWhenTheWholeFrameHasArrived) {
    // A long receive time-out: a read that waited it out would show.
    link->SetTimeout(5000);
    const std::string answer = BoardFrame(Bytes({0x45, 1, 127, 6, 2, 0x27, 0x90}));
    Start([&](const std::string&) { return FramePeer::Answer{answer}; });
    ASSERT_TRUE(OpenWithoutHandshake());
    std::string reply;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(gc->BoardTransaction(BuildReadFrame(127, 6), reply), 0);
    // The bound is half the 5000 ms time-out, so a read that waited out the time-out would fail
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    // The reply is the whole board frame, header and checksum included.
    EXPECT_EQ(reply, answer);
}

TEST_F(LoopbackTest, BypassHandshakeOpensTheSession) {
    Start([](const std::string&) {
        return FramePeer::Answer{BoardFrame(Bytes({0x78, 0x5B, 0x00, 0x06}))};
    });
    EXPECT_TRUE(gc->OpenInstrument(true));
    ASSERT_EQ(peer->Frames().size(), 1u);
    // The 16-bit payload sum 0x0150 gives the checksum bytes 01 50.
    EXPECT_EQ(HexBytes(peer->Frames()[0]), "21 00 09 78 5B 00 01 00 0C 05 10 5B 01 50");
    // A bypass handshake that succeeds shows no message.
    EXPECT_TRUE(t.op.History().empty());
}

// The socket library with one port number leading elsewhere: the program
// dials the boot-loader port, the peer listens wherever it got a port.
class RedirectedLink : public BorrowedLink {
public:
    RedirectedLink(Link& to, int from, int toPort) : BorrowedLink(to), from_(from), toPort_(toPort) {}
    // Only the boot-loader port is rewritten; every other port passes through unchanged.
    void SetRemoteTCPPort(int port) override { BorrowedLink::SetRemoteTCPPort(port == from_ ? toPort_ : port); }

private:
    int from_;
    int toPort_;
};

TEST_F(LoopbackTest, BootLoaderSwitchReconnectsAfterTwentySeconds) {
    // The board accepts the switch and drops the link.
    Start([](const std::string&) { return FramePeer::Answer{BoardFrame(Bytes({0x78, 0x06})), true}; });
    RedirectedLink bootLoader(*link, Instrument::kBootLoaderPort, peer->Port());
    Instrument board(t.session, bootLoader);
    t.session.InstrumentPort = std::to_string(Instrument::kBootLoaderPort);
    EXPECT_TRUE(board.OpenInstrument(true));
    // The waits run on the virtual clock, so 22 virtual seconds cost no real time.
    EXPECT_GE(t.clock.ElapsedMs(), 1000 + 20000 + 1000);
    ASSERT_EQ(peer->Frames().size(), 1u);
    // The 16-bit payload sum 0x010E gives the checksum bytes 01 0E.
    EXPECT_EQ(HexBytes(peer->Frames()[0]), "21 00 09 78 06 00 01 00 0C 05 78 06 01 0E");
    // The reconnect reaches the peer.
    for (int i = 0; i < 200 && peer->Connections() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The reconnect uses a real socket, so the test polls for up to about one real second for the
    // peer's thread to count it.
    EXPECT_EQ(peer->Connections(), 2);
}

TEST_F(LoopbackTest, RefusedConnectionShowsTheErrorBox) {
    Start([](const std::string&) { return FramePeer::Answer{}; });
    // The test relies on nothing listening on loopback port 1, so the connect is refused.
    t.session.InstrumentPort = "1";
    EXPECT_FALSE(gc->OpenInstrument(true));
    ASSERT_EQ(t.op.MessageTexts().size(), 1u);
    // The message starts with the address and port it tried, followed by CR.
    EXPECT_TRUE(t.op.MessageTexts()[0].starts_with("Error opening communication through IP:127.0.0.1:1\r"));
}

// name labels the case in listings and test names; answer is what the peer sends to every frame.
struct PeerFault {
    const char* name;
    FramePeer::Answer answer;
};
// Test listings name the case, not its bytes.
void PrintTo(const PeerFault& c, std::ostream* os) { *os << c.name; }

class PeerFaultTest : public LoopbackTest, public ::testing::WithParamInterface<PeerFault> {};

TEST_P(PeerFaultTest, TransactionFailsWithinItsBudgets) {
    // The budget allows at most two frames for each of the three retries.
    t.session.RetryCount = 3;
    Start([answer = GetParam().answer](const std::string&) { return answer; });
    ASSERT_TRUE(OpenWithoutHandshake());
    // A failed transaction leaves the payload as it was.
    std::string payload = "untouched";
    EXPECT_EQ(Transact("~23~20~02~18~07~ck", payload), -1);
    EXPECT_EQ(payload, "untouched");
    EXPECT_LE(peer->Frames().size(), 2u * 3);
}

// The faults cover silence, bytes that are no frame, a frame without its end, a 5000-digit frame,
// zero bytes, and a frame cut off by a closed connection.
INSTANTIATE_TEST_SUITE_P(
    Faults, PeerFaultTest,
    ::testing::Values(PeerFault{"silence", {}},
                      PeerFault{"garbage", {"\x7F\x80garbage\xFF\r"}},
                      PeerFault{"halfFrame", {"\x02" "23200518"}},
                      PeerFault{"oversized", {"\x02" + std::string(5000, '5') + "\r"}},
                      PeerFault{"zeros", {std::string(64, '\0')}},
                      PeerFault{"closesMidReply", {"\x02" "2320051807008D", true}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace benchcal
