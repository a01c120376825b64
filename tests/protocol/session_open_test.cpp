// Opening and ending the board session, and board transactions, on the
// virtual clock against a scripted link.
#include <gtest/gtest.h>

#include "protocol/board_frame.h"
#include "protocol/instrument.h"
#include "scripted_link.h"
#include "support/test_session.h"

namespace benchcal {
namespace {

using testing::ScriptedLink;

// Builds a byte string from integer values, each cast to char, so frame contents can be written as
// hex literals.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

const std::string kBypassAccept = BoardFrame(Bytes({0x78, 0x5B, 0x00, 0x06}));
const std::string kBootAccept = BoardFrame(Bytes({0x78, 0x06}));
const std::string kBootRunning = BoardFrame(Bytes({0x78, 0x06, 0x00, 0x01, 0x00, 0x0C, 0x05, 0x01}));
const std::string kRunMainAccept = BoardFrame(Bytes({0x78, 0x5A, 0x00, 0x01, 0x01}));

// The frame with its sum off by one.
std::string WrongSum(std::string frame) {
    frame.back() = static_cast<char>(frame.back() + 1);
    return frame;
}

// Every failed open below checks for exactly this text, so any change to the wording has to be
// made here as well.
const std::string kOpenError =
    "Error opening communication through IP:192.168.100.1:2551\r"
    "IP address or Port not available, wrong configuration, or already in use.\r\r"
    "Please make sure the GC Main firmware is version 1.07.00 or above.";

class SessionOpenTest : public ::testing::Test {
protected:
    // Every open test reaches the instrument at this address and port; UseBootLoaderPort switches
    // only the port, to 2552.
    void SetUp() override {
        t.session.InstrumentAddress = "192.168.100.1";
        t.session.InstrumentPort = "2551";
    }
    void UseBootLoaderPort() { t.session.InstrumentPort = "2552"; }
    std::int64_t Elapsed() const { return t.clock.ElapsedMs(); }

    // Declaration order matters: link is built on t.clock and gc on t.session and link, so both
    // must already exist when gc is constructed.
    testing::TestSession t;
    ScriptedLink link{t.clock};
    Instrument gc{t.session, link};
};

TEST_F(SessionOpenTest, BypassHandshakeOpensTheSession) {
    link.Reply(kBypassAccept);
    EXPECT_TRUE(gc.OpenInstrument(true));
    EXPECT_EQ(link.Address(), static_cast<std::int32_t>(0xC0A86401u));
    EXPECT_EQ(link.Port(), 2551);
    ASSERT_EQ(link.Sent().size(), 1u);
    EXPECT_EQ(HexBytes(link.Sent()[0]), "21 00 09 78 5B 00 01 00 0C 05 10 5B 01 50");
    EXPECT_EQ(link.Connects(), 1);
    EXPECT_GE(link.Closes(), 1);  // any earlier connection is closed first
    // A successful open leaves the operator history empty, so it shows no message box.
    EXPECT_TRUE(t.op.History().empty());
    // One second passes before the whole acknowledge frame has been read; the read stops there and
    // does not wait for the link's time-out.
    EXPECT_EQ(Elapsed(), 1000) << "the read ends with the whole frame";
}

TEST_F(SessionOpenTest, WithoutTheHandshakeOnlyConnects) {
    // With the handshake turned off, the open stops after connecting: nothing is sent and nothing
    // is read.
    EXPECT_TRUE(gc.OpenInstrument(false));
    EXPECT_TRUE(link.Sent().empty());
    EXPECT_EQ(link.Reads(), 0);
}

TEST_F(SessionOpenTest, RefusedConnectionShowsTheErrorBoxAtOnce) {
    link.ConnectResults({false});
    EXPECT_FALSE(gc.OpenInstrument(true));
    EXPECT_EQ(link.Connects(), 1);
    EXPECT_TRUE(link.Sent().empty());
    // A refused connection fails on the first connect, with no retry and no time passing on the
    // clock.
    EXPECT_EQ(Elapsed(), 0);
    ASSERT_EQ(t.op.MessageTexts().size(), 1u);
    EXPECT_EQ(t.op.MessageTexts()[0], kOpenError);
    // The error box carries the session's mode title.
    EXPECT_EQ(t.op.History()[0].message.title, t.session.ModeTitle);
}

TEST_F(SessionOpenTest, MissingHandshakeReplyIsRetriedOneSecondApart) {
    // Eight bytes are one too few for the bypass acknowledge.
    for (int i = 0; i < 5; ++i)
        link.Reply(kBypassAccept.substr(0, 8));
    EXPECT_FALSE(gc.OpenInstrument(true));
    // Each attempt connects afresh, so five attempts mean five connects and five handshake frames
    // sent.
    EXPECT_EQ(link.Connects(), 5);
    EXPECT_EQ(link.Sent().size(), 5u);
    // Each attempt costs 1000 ms plus the full I/O time-out, because the short reply never
    // completes. The four gaps between the five attempts add 1000 ms each.
    EXPECT_EQ(Elapsed(), 5 * (1000 + ScriptedLink::kIoTimeoutMs) + 4 * 1000);
    // However many attempts fail, the operator sees one error box after the last of them.
    EXPECT_EQ(t.op.MessageTexts(), std::vector<std::string>{kOpenError});
}

TEST_F(SessionOpenTest, HandshakeAnsweredOnALaterAttempt) {
    // Two silent attempts, then the acknowledge on the third; since each attempt reconnects, the
    // link counts three connects.
    link.Silence(2).Reply(kBypassAccept);
    EXPECT_TRUE(gc.OpenInstrument(true));
    EXPECT_EQ(link.Connects(), 3);
    EXPECT_TRUE(t.op.History().empty());
}

TEST_F(SessionOpenTest, InvalidAddressIsNeverConnected) {
    // A three-part address is rejected before any connect, but the operator still gets exactly one
    // message.
    t.session.InstrumentAddress = "192.168.100";
    EXPECT_FALSE(gc.OpenInstrument(true));
    EXPECT_EQ(link.Connects(), 0);
    EXPECT_EQ(t.op.MessageTexts().size(), 1u);
}

TEST_F(SessionOpenTest, BootLoaderAlreadyRunning) {
    UseBootLoaderPort();
    link.Reply(kBootRunning);
    EXPECT_TRUE(gc.OpenInstrument(true));
    // On the boot-loader port a different handshake frame is sent. A reply saying the boot loader
    // is already running needs no reconnect, so there is one connect.
    EXPECT_EQ(HexBytes(link.Sent()[0]), "21 00 09 78 06 00 01 00 0C 05 78 06 01 0E");
    EXPECT_EQ(link.Connects(), 1);
}

TEST_F(SessionOpenTest, BootLoaderSwitchReconnectsAfterTwentySeconds) {
    UseBootLoaderPort();
    link.Reply(kBootAccept);
    EXPECT_TRUE(gc.OpenInstrument(true));
    // An accepted switch to the boot loader makes the session reconnect. That makes two connects,
    // the second one 20 s after the first read ends.
    ASSERT_EQ(link.ConnectTimes().size(), 2u);
    const std::int64_t readDone = 1000;
    EXPECT_EQ(link.ConnectTimes()[0], 0);
    EXPECT_EQ(link.ConnectTimes()[1], readDone + 20000);
    // The second connect starts at 21000 ms (1000 + 20000), and one more second passes after it.
    EXPECT_EQ(Elapsed(), readDone + 20000 + 1000);
    EXPECT_EQ(link.Port(), 2552);
    EXPECT_TRUE(t.op.History().empty());
}

TEST_F(SessionOpenTest, BootLoaderReconnectRefused) {
    UseBootLoaderPort();
    // The first connect succeeds and the reconnect after the switch is refused, so the open fails
    // with one message.
    link.Reply(kBootAccept).ConnectResults({true, false});
    EXPECT_FALSE(gc.OpenInstrument(true));
    EXPECT_EQ(link.Connects(), 2);
    EXPECT_EQ(t.op.MessageTexts().size(), 1u);
}

TEST_F(SessionOpenTest, RunMainStopsAtTheAcknowledge) {
    UseBootLoaderPort();
    link.Reply(kRunMainAccept);
    EXPECT_TRUE(gc.RunMain());
    EXPECT_EQ(link.Connects(), 1);
    ASSERT_EQ(link.Sent().size(), 1u);
    EXPECT_EQ(HexBytes(link.Sent()[0]), "21 00 0A 78 5A 00 01 01 01 C8 78 5A 00 02 6F");
    // RunMain spends 500 ms before its read and 1000 ms reading the acknowledge, then stops there
    // without reconnecting.
    EXPECT_EQ(Elapsed(), 500 + 1000);
}

TEST_F(SessionOpenTest, RunMainGivesUpSilently) {
    UseBootLoaderPort();
    // Without any reply, RunMain sends five times and then fails without showing the operator
    // anything.
    EXPECT_FALSE(gc.RunMain());
    EXPECT_EQ(link.Sent().size(), 5u);
    EXPECT_TRUE(t.op.History().empty());
}

TEST_F(SessionOpenTest, HandshakeAndRunMainTakeOnlyWholeFrames) {
    // The right first bytes are not enough: the sum must be right and the
    // frame whole.
    for (int i = 0; i < 5; ++i)
        link.Reply(WrongSum(kBypassAccept));
    EXPECT_FALSE(gc.OpenInstrument(true));
    // Five replies with a wrong sum use up all five attempts, just as silence would.
    EXPECT_EQ(link.Sent().size(), 5u);

    UseBootLoaderPort();
    // The first boot-loader reply lacks its last byte, so that attempt fails and the whole reply
    // on the next attempt succeeds. That is two more sends, seven in total.
    link.Reply(kBootRunning.substr(0, kBootRunning.size() - 1));
    link.Reply(kBootRunning);
    EXPECT_TRUE(gc.OpenInstrument(true));
    EXPECT_EQ(link.Sent().size(), 5u + 2u) << "the torn reply was retried";

    // Sends are counted from here, so only RunMain's five attempts are measured.
    const std::size_t before = link.Sent().size();
    for (int i = 0; i < 5; ++i)
        link.Reply(WrongSum(kRunMainAccept));
    EXPECT_FALSE(gc.RunMain());
    EXPECT_EQ(link.Sent().size() - before, 5u);
}

TEST_F(SessionOpenTest, RebootGcWritesTheRebootRequest) {
    // RebootGc expects the session to be open already, so the test marks it open rather than going
    // through OpenInstrument.
    t.session.CommOpen = true;
    link.Reply(std::string(kWriteAcknowledge));
    EXPECT_EQ(gc.RebootGc(), 0);
    ASSERT_EQ(link.Sent().size(), 1u);
    EXPECT_EQ(HexBytes(link.Sent()[0]), "21 00 06 35 01 7F F1 01 55 01 FC");
}

// This SetUp replaces the base one instead of calling it, so only CommOpen is set; the transaction
// needs no address or port.
class BoardTransactionTest : public SessionOpenTest {
protected:
    void SetUp() override { t.session.CommOpen = true; }
    // The sentinel shows whether a failed transaction left the caller's string untouched.
    std::string reply = "untouched";
};

TEST_F(BoardTransactionTest, ReturnsTheRawReply) {
    const std::string answer = BoardFrame(Bytes({0x45, 1, 127, 13, 4, 0, 0, 1, 0}));
    link.Reply(answer);
    EXPECT_EQ(gc.BoardTransaction(BuildReadFrame(127, 13), reply), 0);
    // On success the whole reply frame is handed back exactly as received, without being decoded.
    EXPECT_EQ(reply, answer);
    EXPECT_EQ(HexBytes(link.Sent()[0]), "21 00 04 45 01 7F 0D 00 D2");
    EXPECT_EQ(Elapsed(), 150) << "the read ends with the whole frame, not at the time-out";
    // LastTxTime records when the transaction started; on the virtual clock that is 0.
    EXPECT_EQ(t.session.LastTxTime, 0);
}

TEST_F(BoardTransactionTest, SilenceSpendsItsBudget) {
    // Four silent reads, then "ab". Two characters count as silence, so this fifth silence ends
    // the budget and the good frame is never read.
    link.Silence(4).Reply("ab").Reply(BoardFrame(Bytes({0x45, 1, 127, 13, 0})));
    EXPECT_EQ(gc.BoardTransaction(BuildReadFrame(127, 13), reply), -1);
    EXPECT_EQ(link.Reads(), 5);
    EXPECT_EQ(reply, "untouched");
    // The session clock counts seconds of the day; allow its rounding.
    EXPECT_NEAR(Elapsed(), 5 * (150 + ScriptedLink::kIoTimeoutMs) + 4 * 200, 2);
}

TEST_F(BoardTransactionTest, SendErrorsAndInvalidRepliesShareTheOtherBudget) {
    const std::string answer = BoardFrame(Bytes({0x45, 1, 127, 13, 4, 0, 0, 1, 0}));
    // FailSends(2) is queued ahead of the replies. The other budget takes two send errors, "abc"
    // and a frame for register 14, which is four failures. The four silences stay within the
    // silence budget, so the fifth failure-budget attempt reads the answer and succeeds.
    link.FailSends(2).Silence(4).Reply("abc").Reply(BoardFrame(Bytes({0x45, 1, 127, 14, 0}))).Reply(answer);
    EXPECT_EQ(gc.BoardTransaction(BuildReadFrame(127, 13), reply), 0);
    EXPECT_EQ(reply, answer);
    // Each send error puts one message box in front of the operator, which makes two here.
    EXPECT_EQ(t.op.MessageTexts().size(), 2u);

    // RetryCount 3 shrinks the budget. One send error, "abc" and the wrong-sum answer use it up
    // before the good answer is read.
    t.session.RetryCount = 3;
    link.FailSends(1).Reply("abc").Reply(WrongSum(answer)).Reply(answer);
    reply = "untouched";
    EXPECT_EQ(gc.BoardTransaction(BuildReadFrame(127, 13), reply), -1) << "a send error and two invalid replies";
    EXPECT_EQ(reply, "untouched");
}

TEST_F(BoardTransactionTest, AFrameThatCouldNotBeBuiltIsNotSent) {
    // When BuildReadFrame cannot produce a frame for these arguments, the transaction fails
    // without touching the link.
    EXPECT_EQ(gc.BoardTransaction(BuildReadFrame(300, 1), reply), -1);
    EXPECT_TRUE(link.Sent().empty());
}

// A link whose reads wait in real time, keeping the time-out it is given.
class RealTimeLink : public ScriptedLink {
public:
    using ScriptedLink::ScriptedLink;
    void SetRealTimeout(int milliseconds) override { timeoutMs = milliseconds; }
    int timeoutMs = -1;
};

TEST(ReadTimeout, LastsHalfASecondOnTheSessionsClockAndNoLessThanARoundTrip) {
    testing::TestSession t;
    RealTimeLink link(t.clock);
    // The real time-out is 500 ms divided by the clock's speed, with a floor of 5 ms. At x10 it is
    // 50 ms; at x200, 2.5 ms is raised to 5.
    for (const auto& [scale, expected] : {std::pair{1.0, 500}, {10.0, 50}, {50.0, 10}, {200.0, 5}, {10000.0, 5}}) {
        TimeReadsOnClock(link, RealClock(scale));
        EXPECT_EQ(link.timeoutMs, expected) << "time x" << scale;
    }
    // Reads on the virtual clock get the 5 ms floor as their real time-out.
    TimeReadsOnClock(link, t.clock);
    EXPECT_EQ(link.timeoutMs, 5);
}

}  // namespace
}  // namespace benchcal
